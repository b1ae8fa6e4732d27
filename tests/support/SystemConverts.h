#pragma once

#include <stdexcept>
#include <string>

#include "platform/TextEncoding.h"

// Whether this system converts `codePage`: each has its own set (Wine 8, for
// one, has no GB18030), so a test of one it lacks has nothing to test.
inline bool SystemConverts(const std::string& codePage) {
    try {
        platform::TextEncoder encoder(codePage);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}
