#pragma once

namespace Kv {

/// Raises a re-entry flag for the length of a scope and lowers it on every way out, so that a
/// handle can tell its own reports from the events they cause.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~RaisedFlag() { m_flag = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace Kv
