#pragma once
// Hosts call through the C ABI, where a reference parameter is a pointer
// that may be null. The check goes through an empty asm statement so the
// compiler cannot assume a bound reference and drop it.

namespace qva {

template <typename T> bool absent(T& argument) {
    T* p = &argument;
    asm("" : "+r"(p));
    return p == nullptr;
}

} // namespace qva
