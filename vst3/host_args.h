#pragma once
// Hosts call through the C ABI, where a reference parameter is a pointer
// that may be null. The check takes the parameter's address (binding the
// reference to anything, even to another reference parameter, would be
// undefined for a null one) and passes it through an empty asm statement,
// so the compiler cannot assume a bound reference and drop the test.
// Callers write absent(&parameter).

namespace qva {

template <typename T> bool absent(T* argument) {
    asm("" : "+r"(argument));
    return argument == nullptr;
}

} // namespace qva
