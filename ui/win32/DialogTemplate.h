#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

namespace winui {

inline constexpr WORD kButton = 0x80;
inline constexpr WORD kEdit = 0x81;
inline constexpr WORD kStatic = 0x82;

// A dialog's template, built in memory: the dialog needs no resource file.
class DialogTemplate {
  public:
    DialogTemplate(std::u16string_view title, short width, short height) {
        Long(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
        Long(0);
        count_ = words_.size();
        words_.push_back(0);
        for (const short v : {short{0}, short{0}, width, height}) {
            words_.push_back(static_cast<WORD>(v));
        }
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the dialog class
        String(title);
        words_.push_back(9);
        String(u"MS Shell Dlg");
    }

    // `type` is the system's atom of a control class (kButton...), or its
    // name for the common controls.
    void Add(WORD type, std::u16string_view text, DWORD style, int id, short x, short y,
             short width, short height) {
        Start(style, id, x, y, width, height);
        words_.push_back(0xFFFF);
        words_.push_back(type);
        Finish(text);
    }
    void Add(std::u16string_view type, std::u16string_view text, DWORD style, int id, short x,
             short y, short width, short height) {
        Start(style, id, x, y, width, height);
        String(type);
        Finish(text);
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    void Start(DWORD style, int id, short x, short y, short width, short height) {
        if (words_.size() % 2 != 0) {
            words_.push_back(0);
        }
        Long(WS_CHILD | WS_VISIBLE | style);
        Long(0);
        for (const short v : {x, y, width, height}) {
            words_.push_back(static_cast<WORD>(v));
        }
        words_.push_back(static_cast<WORD>(id));
    }
    void Finish(std::u16string_view text) {
        String(text);
        words_.push_back(0);
        ++words_[count_];
    }
    void Long(DWORD value) {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void String(std::u16string_view text) {
        words_.insert(words_.end(), text.begin(), text.end());
        words_.push_back(0);
    }

    // DWORD-aligned, as a template must be.
    std::vector<WORD> words_;
    std::size_t count_ = 0;
};

// Centres a dialog on the window that owns it, as the notice is.
inline void CentreOnOwner(HWND dialog) {
    RECT owner{};
    RECT self{};
    GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
    GetWindowRect(dialog, &self);
    SetWindowPos(dialog, nullptr, (owner.left + owner.right - (self.right - self.left)) / 2,
                 (owner.top + owner.bottom - (self.bottom - self.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace winui
