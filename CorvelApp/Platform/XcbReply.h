#pragma once

#include <cstdlib>

// Owns one reply of the X server (xcb hands them out malloc'ed).
template <typename T> struct XcbReply {
    T* p = nullptr;
    explicit XcbReply(T* reply) : p(reply) {}
    ~XcbReply() { std::free(p); }
    XcbReply(const XcbReply&) = delete;
    XcbReply& operator=(const XcbReply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
