#pragma once

#include "Foundation/Export.h"
#include "Foundation/Tasks/Clock.h"

namespace Kr::Utility {

/// Where long operations send their progress: a bar that a user interface may show. Positions are
/// in the range the last `show` gave.
class KR_PLATFORM_API IProgress {
public:
    virtual void setProgress(int value) = 0;
    virtual int progress() = 0;
    /// Shows the progress with the range from LOWER to UPPER.
    virtual void show(int lower, int upper, bool flag) = 0;
    virtual void hide() = 0;
    /// Gives the user interface a chance to draw.
    virtual void update() = 0;
    virtual bool showing() const = 0;
    virtual bool enabled() const = 0;
    virtual bool isDisabled() const = 0;

protected:
    ~IProgress() = default;
};

/// Counts the steps of one operation and reports them to `s_progress`. Incrementors nest: one made
/// while another is current covers the share of the current one's next step, divided again among
/// its own steps, and finishing it completes that step. The outermost incrementor covers 0 to 100
/// percent; the progress sent is in tenths of a percent, the range 0 to 1000.
///
/// When the outermost incrementor was given a delay, the progress appears only once `s_timer` has
/// run that long; the outermost incrementor hides it when it is destroyed. Incrementors live on
/// the thread that runs the operation and are destroyed in reverse order of construction.
class KR_PLATFORM_API ProgressIncrementor {
public:
    /// Fewer than one step counts as one.
    explicit ProgressIncrementor(int steps);
    virtual ~ProgressIncrementor();
    ProgressIncrementor(const ProgressIncrementor&) = delete;
    /// Copies the count and the share; the nesting stays as it is.
    ProgressIncrementor& operator=(const ProgressIncrementor& other);

    /// Completes steps (never more than there are) and reports the new position.
    void increment(int steps = 1);
    int steps() const { return m_steps; }
    int stepsDone() const { return m_done; }
    /// In percent of the whole operation.
    double position() const;
    double shareStart() const { return m_start; }
    double shareEnd() const { return m_end; }
    ProgressIncrementor* parent() const { return m_parent; }

    /// Tenths of a percent per percent.
    static constexpr double unitsPerPercent = 10.0;

    static IProgress* s_progress;
    static ProgressIncrementor* s_root;
    static ProgressIncrementor* s_current;
    /// Seconds after which the progress of the outermost incrementor appears.
    static double s_delay;
    static timer s_timer;

protected:
    /// The incrementor that was current when this one was made; null for the outermost.
    ProgressIncrementor* m_parent;
    /// The share of the whole operation, in percent, that this incrementor covers.
    double m_start = 0.0;
    double m_end = 100.0;

private:
    void report();
    /// Completes the parent's step that a nested incrementor covered.
    void completeStep(int step);

    int m_steps;
    int m_done = 0;
    /// The step of the parent this incrementor covers.
    int m_parentStep = 0;
};

} // namespace Kr::Utility
