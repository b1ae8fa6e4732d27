#pragma once

#include <cstddef>

// Watches the test program's large blocks, which the editor's documents are,
// through its own operator new: which thread asks for them, and, on request,
// holds a command's worker at its first one so a test can act while the
// command is surely running. One at a time.
class LargeAllocations {
  public:
    static constexpr std::size_t kLarge = std::size_t{1} << 20;

    // Counts from here on; the constructing thread is the window's.
    LargeAllocations();
    // Lets any held thread go.
    ~LargeAllocations();
    LargeAllocations(const LargeAllocations&) = delete;
    LargeAllocations& operator=(const LargeAllocations&) = delete;

    int onWindowThread() const;
    int offWindowThread() const;
    // The largest block asked for on the window's thread.
    std::size_t largestOnWindowThread() const;

    // Until release(), a thread other than the window's that asks for a
    // large block waits for it.
    void hold();
    void release();
    // Whether a thread waits now.
    bool holding() const;
};
