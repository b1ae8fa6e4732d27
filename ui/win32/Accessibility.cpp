/*
 * Annotates window controls through the system's IAccPropServices COM object. The constructor
 * starts COM and fetches the service, Describe() sets a control's properties and remembers its
 * handle, and the destructor clears them, releases the service and only then leaves COM. Without
 * the service the pointer stays null and Describe() does nothing. Construction and destruction
 * belong on the same thread, since COM is started and ended per thread.
 */
#include "ui/win32/Accessibility.h"

// The annotation interfaces' identifiers are defined here, once.
#include <initguid.h>

#include <oleacc.h>

#include <iterator>

#include "ui/win32/Text.h"

namespace winui {

LONG SystemRole(commands::AccessibleRole role) {
    switch (role) {
        case commands::AccessibleRole::Window:
            return ROLE_SYSTEM_WINDOW;
        case commands::AccessibleRole::Text:
            return ROLE_SYSTEM_TEXT;
        case commands::AccessibleRole::Grouping:
            return ROLE_SYSTEM_GROUPING;
        case commands::AccessibleRole::PushButton:
            return ROLE_SYSTEM_PUSHBUTTON;
    }
    return ROLE_SYSTEM_CLIENT;
}

AccessibleAnnotations::AccessibleAnnotations() {
    // The window's thread is a single-threaded apartment, as the file
    // dialogs want it too; one that already is another keeps what it is.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, for COM already started here in the same mode, counts as success and needs its own
    // CoUninitialize(). A thread in another mode gives a failure, which must not be balanced.
    comStarted_ = SUCCEEDED(started);
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services_)))) {
        services_ = nullptr;
    }
}

AccessibleAnnotations::~AccessibleAnnotations() {
    if (services_ != nullptr) {
        const MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_ROLE};
        for (const HWND control : described_) {
            services_->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                      props, static_cast<int>(std::size(props)));
        }
        services_->Release();
    }
    if (comStarted_) {
        CoUninitialize();
    }
}

void AccessibleAnnotations::Describe(HWND control, const commands::AccessibleControl& row) {
    if (services_ == nullptr) {
        return;
    }
    const DWORD client = static_cast<DWORD>(OBJID_CLIENT);
    services_->SetHwndPropStr(control, client, CHILDID_SELF, PROPID_ACC_NAME,
                              Wide(row.name).c_str());
    // Setting an empty string would override the control's own description with nothing.
    if (!row.description.empty()) {
        services_->SetHwndPropStr(control, client, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                  Wide(row.description).c_str());
    }
    VARIANT role;
    VariantInit(&role);
    role.vt = VT_I4;
    role.lVal = SystemRole(row.role);
    services_->SetHwndProp(control, client, CHILDID_SELF, PROPID_ACC_ROLE, role);
    described_.push_back(control);
}

}  // namespace winui
