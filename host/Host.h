#pragma once
// The console host: the application that loads the library, starts and stops its work, owns the
// documents and drives the deferred work, without a user interface.

#include "Foundation/Text/TextCommandResult.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {
class Document;
class FirstThrow;
class IAddIn;
} // namespace Kr

namespace Kv {
class AssetSession;
class CommandBase;
class CommandMgr;
} // namespace Kv

namespace KvHost {

/// The libraries of add-ins loaded in the process when it is made: those that a host opened and has
/// not closed, and those that an add-in loaded itself. A host takes them as it begins, and so does a
/// program that asks once its host has gone, so that only what was loaded since is its to answer for.
class AddInLibrariesLoaded {
public:
    AddInLibrariesLoaded();

    /// Whether the library of an add-in is loaded now that was not when this was made.
    bool anyLoadedSince() const;

private:
    std::vector<std::filesystem::path> m_libraries;
};

/// A command that the host cancelled as it closes its dialogs.
struct CancelledCommand {
    /// Empty for a command whose definition has gone, which kvhost names "a command whose
    /// definition has gone".
    std::wstring id;
    /// True when it stayed open, refusing to go or throwing as it was cancelled.
    bool stayedOpen = false;
};

/// The application in a console. While it lives the library runs as inside the desktop
/// application: the add-in is initialised, the framework, the sessions and the global command
/// manager are started, and the host's own command definitions ("CommitCommand",
/// "CancelCommand", "SelectCommand") and the text commands, the replays of the inputs' lines
/// among them, are registered. Commands of one's own come with add-ins (`addAddIn`, `loadAddIn`).
/// Made and used on one thread, which becomes the user-interface thread; one at a time in a
/// process.
///
/// Each asset session is given a data catalogue of its own (`Kv::AssetSession::dataCatalog`), the
/// parent of the browser-tree wrappers made for it, which the host deletes, with them, as the
/// session goes, once its end has ended its commands; those of a document that a listener kept
/// open go before the add-ins terminate.
///
/// Closing it (`close`, or destroying it) ends every command still running, in a document or
/// without one, closes every open document (each session told it is closing), cancels the
/// messages left open, which the process's message manager would otherwise keep, terminates the
/// add-ins in the reverse order of their adding, so that one built on an earlier one still finds
/// it, and closes each one's library after it, then stops the library's work in the reverse order
/// of its start. The application log's file stays open until the process ends, so that what is said
/// once the host has closed reaches it too. Nothing of an add-in's library runs after its library is closed: what the
/// add-in left registered that the host can release (the preset sets registered since it came, at its `initialize` or
/// when one of its commands first ran) is released first, and a library of which anything is still registered (a
/// command definition, a listener subscribed to an event source, a companion creator, a task left queued, a
/// browser-tree wrapper factory) is left open, with a line in the application log that says why. A document opened, a
/// command started or a message posted meanwhile (by a command's end, an add-in's `terminate`, a listener of a message
/// it cancels or of a window left at the end, the goodbye of a browser-tree wrapper that goes with its catalogue) is
/// closed or cancelled before the library whose code it may be goes; what a listener of a window left at the end opens
/// or starts, before the add-ins terminate, and no design kept open runs its commands when `close` returns, in
/// whichever window it is shown or in none. What client code throws while the host cancels its commands or closes (a
/// listener of a closing document, of a command's end, of a message it cancels, of the primary window's switch or
/// deactivation or of a window's leaving, a command's `onEnd` or `onDestroy`, a task left to run) does not stop it, nor
/// leaves a window's design running its commands: `close` answers it, each thing thrown once however often the end
/// leaves the windows, and a listener of a window's leaving that brings a window forward again and throws the same
/// each time is asked again until the bound of the end's switches, which says each time it stops the end's leaving
/// of the windows, once, in a warning of the application log: "Window switches asked by listeners as the host
/// leaves its windows stopped after 100". Past that bound, until the end's leaving of the windows is done, no window
/// comes forward for a listener, whether it asks `switchWindow` or the windows themselves (`Kv::SessionMgr::activate`,
/// either form, does nothing under the end's `Kv::WindowActivationsHeld`).
class Host {
public:
    /// Once an earlier host of the process has closed, first runs what that host's work left, which
    /// is that host's and not this one's: what it throws is said in the application log ("running the
    /// tasks left threw after the host closed: ..."), as that host would have said it as it went. The
    /// host cannot tell that work from work queued since, which goes the same way. Work queued before
    /// the process's first host is that host's: its close answers what that work throws.
    Host();
    /// Closes the host, if `close` did not, then runs the work left in the application's lists: what
    /// this host's work left once it closed is this host's, what it throws said in the application
    /// log ("running the tasks left threw after the host closed: ..."), and no later host of the
    /// process meets it.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// Drives the add-in as the library's own add-in is driven: initialises it now, and terminates
    /// it when the host closes, after the documents. The add-in object must live until then; the
    /// host neither copies nor deletes it. An add-in given again keeps its first place and is not
    /// initialised again. Answers why the add-in was refused, or nothing: its
    /// `initialize` threw (the answer is what it threw), or it defined a command id that another
    /// library defines already, or the host is closing or has closed, whose end would never
    /// terminate it ("the host is closing", "the host has closed"). A refused add-in is terminated
    /// again and nothing of it is kept. A task that closes the host as the work that the add-in's
    /// `initialize` left runs ends it with the others ("the host has closed"); an `initialize` that
    /// closes the host itself has the add-in terminated once it returns, its library left loaded
    /// ("the host has closed"), and what it throws after the close goes to the application log.
    std::wstring addAddIn(Kr::IAddIn* addIn);
    /// Opens the shared library of an add-in, asks the entry that the library itself exports,
    /// `GetIAddIn`, for its add-in object and adds it; the library is closed after the add-in has
    /// been terminated. The path is a file's, relative to the working folder as every path is; the
    /// file is opened once, without waiting, and what is checked of it is what is loaded, whatever
    /// takes the path's place meanwhile. Answers why the add-in could not be loaded, or nothing
    /// when it was: the host is closing or closed (nothing is loaded), no path, a file that cannot be opened or is not
    /// a regular one (a FIFO is never waited on), the framework library itself or a library that brings a second copy
    /// of it, a library built against the headers of another version (read from its file before anything of it runs), a
    /// library that the loader refuses, that has no entry of its own, whose entry throws or answers null, or whose
    /// add-in `addAddIn` refuses. A refused library is closed again, when it may be, and nothing of it is kept, but the
    /// library of an add-in whose `initialize` closed the host, which stays loaded with a line in the application log
    /// (`librariesLeftLoaded`). No
    /// exception can pass the loader, so a library whose load-time constructor throws ends the process, with exit code
    /// 2, once it has said so on standard error as kvhost says why it cannot load an add-in.
    std::wstring loadAddIn(const std::filesystem::path& path);

    /// Ends every running command, closes the documents, terminates the add-ins and stops the
    /// library's work, as the destructor describes. Answers what went wrong, one text a failure:
    /// what client code threw as the host cancelled a command or closed ("closing the document
    /// Sample threw: ..."), and an add-in whose `terminate` threw, whose library is then left
    /// open, while the others are still terminated and closed. After it the host runs nothing
    /// more; a second call answers nothing, and so does one that a listener asks for while the host
    /// closes, which leaves the close under way to finish.
    std::vector<std::wstring> close();

    /// The entity type of the sample design's base plate.
    static const char* plateType() { return "Plate"; }

    /// Opens a new document holding one design asset, makes its session the current one and
    /// drains the deferred work. Null when a listener of its sessions closed it meanwhile, and once
    /// the host has closed, which opens nothing. A listener that throws as the document is made
    /// current stops nothing: the document stays open, current as far as `setCurrent` says past such
    /// a throw, the deferred work is drained, and the first throw goes on once after, in place of
    /// the answer. The document is the host's all the same: its end closes it.
    Kr::Document* openDocument(const std::wstring& name);
    /// `openDocument` with a small sample design: a base plate entity, not undoable. Null as
    /// `openDocument`, and when a listener of the plate closes the design, or the host, as it is
    /// made. Past a listener's throw, as the design is made current or out of one of the plate's
    /// values, the sample is made whole, its plate in it with every value, and the deferred work
    /// drained before the first throw goes on; a throw out of the plate's coming leaves the plate
    /// as it came.
    Kr::Document* openSampleDesign(const std::wstring& name = L"Sample");
    /// Tells the document's sessions that they are closing, closes the document and drains the
    /// deferred work. False when the document is not open or a listener refused to close it. A
    /// close of the host on the way ends the call there: no other design is made current. Where the
    /// window shows none once the document closed, the next open design is made current as
    /// `setCurrent` makes it, the last opened first, each once, passing one closed before its turn; a
    /// listener of one tried that shows a design in that window instead, or in a window it makes in
    /// place of that one, or that brings forward another window showing one, the design's own window
    /// among them once the listener closed the design shown there, ends the search there. A design
    /// closed by the work that its showing left is passed too. A listener that throws out of the
    /// close, or out of the showing of the next design, stops nothing: a close it refused gives the
    /// sessions back, no longer closing, a close that went through has the next design shown, the
    /// deferred work is drained, and the first throw goes on once after, in place of the answer.
    bool closeDocument(Kr::Document* document);
    /// Makes the session of the document's active asset current in its window, as the user does
    /// by choosing the document: the window it is shown in comes forward first when it is not the
    /// active one (`switchWindow`). Asked for by a listener of a window switch, that switch waits for
    /// the one under way: until it comes, the session is shown in its window as a window left shows
    /// its own, its commands suspended and its environment left. False when it may not become so,
    /// for a document that is closing, for one that a listener or the work it left closed on the way,
    /// or whose window it closed, or in whose place in its window it showed another design, and once
    /// the host has closed, before the call or on the way: the closed host shows no design kept open.
    /// True says that the window shows the design once the deferred work has run.
    /// Once it has asked for the session's window, the deferred work is drained before the call
    /// answers, whether the session came, a listener of its showing showed another one in its place
    /// or no window could be made.
    /// A listener that throws on the way stops nothing, and the first throw goes on once, when the
    /// call is done, in place of its answer:
    /// - out of the switch to its window: the window comes forward, the session is made current
    ///   there and the deferred work is drained;
    /// - out of the showing itself: the window shows what a window shows past such a throw (the
    ///   design it showed, where that one's leaving threw) and the deferred work is drained;
    /// - out of the activation of a window that showed no design: the window shows this one,
    ///   active, and the deferred work is drained;
    /// - out of the leaving of the session shown in a window that is not the active one once it is
    ///   shown: the session is left all the same and the deferred work is drained.
    bool setCurrent(Kr::Document* document);
    /// Brings the window forward, as the user does by clicking into it: a command running in the
    /// window left is cancelled, and the window's current session, if any, becomes active.
    /// Documents opened afterwards open in it. The primary window is 0, and active at the start.
    /// What a listener throws out of the switch, which is made all the same, goes on once the
    /// deferred work has been drained.
    /// Once the host has closed, it does nothing: the primary window stays the active one. Nor does
    /// it while the end leaves the windows past the bound of its switches, for a listener there.
    void switchWindow(int index);

    /// The active asset session of the active window, or null.
    Kv::AssetSession* activeSession() const;
    /// The command manager of the active session, or null.
    Kv::CommandMgr* commandManager() const;

    /// Runs one text-command line as a user types it, then the work it left (`runTasksLeft`): what
    /// a task throws there fails the line ("running the tasks the line left threw: ..."), a line
    /// that failed already adding it to its reason. While the host closes, `drain` runs that work;
    /// once the line's own command has closed the host, what that work throws goes to the log.
    /// Once the host has closed, the line is refused before anything runs ("the host has closed").
    /// A line that the work of another line or of a drain runs (a task's) answers for its own work
    /// alone: what a task queued before it throws, as its command runs the task lists or in its own
    /// drain or that of a call of the host that its command makes, and what a call or a delayed
    /// event queued before it throws in those drains, fails the other line, or goes to `close` or
    /// the log, as that drain would have said it; so does a line that a listener runs inside another
    /// call of the host, as that call's drain would. Any other line answers for the work queued
    /// before it as its drain meets it: a task of that work that throws as its command runs the
    /// task lists fails the line so too, counted with what the drain meets, and the command keeps
    /// its own answer.
    /// RECORDED, where given, is set once the line's command ran where the transcript recorded the
    /// line as that command was about to run, in the script still being recorded then
    /// (`Kr::TextCommandMgr::Options::recorded`), and once the work it left ran, where that work
    /// began no new script and cleared no lines, or wrote lines since, which stand for the line, or
    /// where the line is held back by a line still to be asked for, which stands for it, or by a
    /// guard with no standing line past it, which silences it whatever the script.
    Kr::TextCommandResult run(std::wstring_view line, bool* recorded = nullptr);
    /// Ends the running command, if any, as cancelled, and drains the deferred work. A command
    /// whose definition has gone, its add-in terminated under it, is ended too. What the command's
    /// end throws is kept for `close` to answer.
    void cancelRunningCommand();
    /// Ends every command still open, in every document and without one, as cancelled, the top of
    /// each stack first, as closing their dialogs does; the host's idle select command stays.
    /// Answers the ids of the commands ended, in that order (empty for one whose definition has
    /// gone, which kvhost names "a command whose definition has gone"). A command that stays open,
    /// refusing to go or throwing as it is cancelled, is not among them; it is asked once: this
    /// host asks it no more, nor the commands under it. A listener of a command's end may close any
    /// design.
    std::vector<std::wstring> cancelOpenCommands();
    /// As `cancelOpenCommands`, answering every command asked, in that order, and whether it
    /// stayed open. Once the host has closed, both answer nothing, and `cancelRunningCommand` does
    /// nothing.
    std::vector<CancelledCommand> askOpenCommandsToCancel();
    /// Delivers the delayed events and runs the task lists until no work is left but tasks that
    /// wait (`Kr::Task::waiting`), which run again at the next drain. What a task throws never
    /// passes: the task is gone, the tasks left still run, and `close` answers the throw
    /// ("running the tasks left threw: ..."), the same throw said again counted in its one text
    /// ("running the tasks left threw 3 times: ..."). Once the host has closed, a throw passes on. A
    /// task may close the host: the drain goes on with the work left, what is thrown after the close
    /// goes to the application log, and the call that drained finds the host closed and stops. The host's own
    /// calls drain so too after client code closed the host under them: what the work left then
    /// throws goes to the log, and no throw passes the call.
    void drain();
    /// Drains as the time after a line or an action does, whose work it stands for, answering what
    /// the tasks threw, one text a throw, counted as `drain` counts ("running the tasks the line
    /// left threw: ..."), in place of keeping it for `close`: a task that only waited as a line
    /// ran may throw at this later run. A call of the host that this work makes, `drain` among
    /// them, drains the rest of it as this drain does, answering what it throws here. While the host closes, or once it
    /// has closed, it drains as `drain` does and answers nothing.
    std::vector<std::wstring> runTasksLeft();

    /// The document's design, one entity a line, then its undo entries, oldest first, each marked
    /// when it is undone. Each line goes to LINE as it is written, without its line break, so that
    /// no copy of the whole design is made.
    static void describe(const Kr::Document* document, const std::function<void(std::wstring_view)>& line);
    /// The same lines as one text, each ended by a line break.
    static std::wstring describe(const Kr::Document* document);
    /// The same lines in UTF-8, each ended by a line feed, handed to WRITE in pieces of whole lines
    /// (a few tens of kilobytes each): what a program that prints the design writes.
    static void describeUtf8(const Kr::Document* document, const std::function<void(std::string_view)>& write);

    /// Whether this host, once closed, left the library of an add-in loaded that was not loaded
    /// when it began (one it opened, or one that an add-in loaded itself), because something of it
    /// was still registered: its static objects would be destroyed at the process's exit after the
    /// framework's, so a program ends without running them (`runProgram` does). What the
    /// destructor's last drain loads comes after the count: a program asks once the host has gone,
    /// with an `AddInLibrariesLoaded` made before the host, as `runProgram` does.
    bool librariesLeftLoaded() const { return m_librariesLeftLoaded; }
    /// Whether this host, once closed, left a document open, whoever opened it: one that a listener
    /// kept open as it closed, or one that its end's last work opened once it had closed the documents
    /// for the last time (listeners of the messages it cancels that open a design again each round
    /// past the end's bounded rounds). Its sessions would be destroyed at the process's exit
    /// after the framework, so a program ends without destroying them (`runProgram` does). What the
    /// destructor's last drain opens comes after the count: a program asks the document manager
    /// once the host has gone, as `runProgram` does.
    bool documentsLeftOpen() const { return m_documentsLeftOpen; }

private:
    struct Parts;

    std::wstring addAddIn(Kr::IAddIn* addIn, void* library, const std::wstring& name);
    /// Delivers the delayed events and runs the task lists, saying what their work throws as "STEP
    /// threw: ..." in ANSWERED, or, for null, among the failures that `close` answers, and running
    /// the work left after each throw. Once client code has closed the host, before the drain or
    /// during it, the work left still runs, each throw said in ANSWERED or, for null, in the log.
    void drainInto(std::vector<std::wstring>* answered, const std::wstring& step);
    /// Says that the work left threw WHAT as `drainInto` says it: in ANSWERED, or, for null, among
    /// the failures that `close` answers, or in the log once the host has closed.
    void sayLeftThrown(std::vector<std::wstring>* answered, const std::wstring& step, const std::wstring& what);
    /// Runs RUN with what the work drained meanwhile throws said in THROWN as STEP, by any drain
    /// of the host's own calls while the host is open and not closing (`m_answering`).
    void answerInto(std::vector<std::wstring>& thrown, const std::wstring& step, const std::function<void()>& run);
    /// The drain of each of the host's own calls: `drain` while the host is open, and once client
    /// code has closed it under the call, the work left run with every throw said in the log.
    void settle();
    /// `openDocument`, keeping in THROWN, unless it holds a throw already, what a listener throws as
    /// the document is made current.
    Kr::Document* openDocument(const std::wstring& name, Kr::FirstThrow& thrown);
    /// `setCurrent`, keeping in THROWN, unless it holds a throw already, what a listener throws out
    /// of the switch to the window or out of the showing. ASKED, where given, is set once the window
    /// is asked to show the design in place of what it showed.
    bool makeCurrent(Kr::Document* document, Kr::FirstThrow& thrown, bool* asked = nullptr);
    /// Runs client code as `close` does, keeping what it throws, as "STEP threw: ...", for `close` to
    /// answer, or for the log once a listener has closed the host on the way. Answers whether it ran
    /// through.
    bool attempt(const std::wstring& step, const std::function<void()>& run);
    /// Closes every open document, the last opened first.
    void closeDocuments();
    /// Ends the commands and closes the documents that the host's own close, an add-in's
    /// `terminate` or a command's end opened or started meanwhile.
    void endLateWork();
    /// `endLateWork`, then cancels the messages left open, until what their listeners open or start
    /// is closed or ended too; then leaves the windows again when a design was shown since they were
    /// left.
    void endLateWorkAndMessages();
    /// Brings the primary window forward and deactivates it, leaves every window (`leaveTheWindows`),
    /// then names the primary window active.
    void leaveEveryWindow(const std::vector<const Kv::CommandBase*>& leftOpen);
    /// Whether a document is open that no listener kept open as the host closed.
    bool documentsLeftToClose() const;
    /// Leaves what every window still shows at the host's end, however its listeners answer, and
    /// ends the commands started and closes the documents opened meanwhile. LEFT_OPEN are the
    /// commands that stayed open when the host cancelled them before, which it does not ask again.
    void leaveTheWindows(std::vector<const Kv::CommandBase*> leftOpen);

    AddInLibrariesLoaded m_librariesBefore;
    bool m_librariesLeftLoaded = false;
    bool m_documentsLeftOpen = false;
    /// While `close` runs: a close asked meanwhile answers nothing, an add-in is refused.
    bool m_closing = false;
    /// While a call of the host is under way, a drain of the work left among them, answered or not: a
    /// line that the call's client code or its work runs then leaves what was queued before it throws
    /// to that call's drain (`run`).
    bool m_inACall = false;
    /// What was queued before a line that `m_inACall` or `m_answering` makes answer for its own work
    /// alone, while that line runs: the innermost such line's, the others through it.
    class EarlierWork;
    EarlierWork* m_earlierWork = nullptr;
    /// While the work that a line left is drained for its answer: where what that work throws is
    /// said, and as which step, also where a call of the host that this work makes drains the rest.
    struct Answering {
        std::vector<std::wstring>* thrown = nullptr;
        const std::wstring* step = nullptr;
    } m_answering;
    std::unique_ptr<Parts> m_parts;
};

} // namespace KvHost
