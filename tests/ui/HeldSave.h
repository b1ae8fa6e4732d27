#pragma once

// Holds a save's worker at a call the save makes to the system, through the
// test program's own fsync() and rename(), so that a test can act at a known
// step: at the sync of the temporary file, which then holds the new content
// while the file saved to is as it was; or at the rename that puts it in the
// file's place, which the save makes once past its point of no return. The
// constructing thread, the window's, is never held. One at a time.
class HeldSave {
  public:
    enum class At { kSync, kRename };

    explicit HeldSave(At at);
    // Lets a held thread go.
    ~HeldSave();
    HeldSave(const HeldSave&) = delete;
    HeldSave& operator=(const HeldSave&) = delete;

    // Whether a thread waits now.
    bool holding() const;
    // Lets it go, and any later call through.
    void release();
};
