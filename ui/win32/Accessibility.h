#pragma once

#include <windows.h>

#include <vector>

#include "ui/commands/Accessibility.h"

struct IAccPropServices;

namespace winui {

// Names, roles and descriptions given to the form's controls through the
// system's accessibility annotations, which screen readers read as the
// controls' own; taken back from the controls before they go, as the system
// asks. Where the system keeps no annotations the controls keep what they
// tell of themselves.
class AccessibleAnnotations {
  public:
    AccessibleAnnotations();
    AccessibleAnnotations(const AccessibleAnnotations&) = delete;
    AccessibleAnnotations& operator=(const AccessibleAnnotations&) = delete;
    ~AccessibleAnnotations();

    void Describe(HWND control, const commands::AccessibleControl& row);

  private:
    bool comStarted_ = false;
    IAccPropServices* services_ = nullptr;
    std::vector<HWND> described_;
};

// The system's role for a role of the table.
LONG SystemRole(commands::AccessibleRole role);

}  // namespace winui
