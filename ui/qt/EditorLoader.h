#pragma once

#include <cstddef>

// The editor's interface for building a document away from the window's
// thread, as the editor documents it: the library ships no header for it.
// It must be named ILoader, at global scope, exactly as in the library: the
// undefined-behaviour sanitizer checks each virtual call against the type's
// name, and a pointer the library made under its own name would not match
// one of ours.
class ILoader {
  public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

  protected:
    ~ILoader() = default;
};
