#include "render/gl/gl_functions.h"

#include <string>

namespace qv::gl {

bool Functions::load(void* (*getProc)(const char*)) {
    bool complete = true;
    std::string name;
#define KMO_GL_LOAD(type, member)                                                                            \
    name = "gl";                                                                                             \
    name += #member;                                                                                         \
    member = reinterpret_cast<type>(getProc(name.c_str()));                                                  \
    complete = complete && member != nullptr;
    KMO_GL_FUNCTIONS(KMO_GL_LOAD)
#undef KMO_GL_LOAD
#define KMO_GL_LOAD_OPTIONAL(type, member)                                                                   \
    name = "gl";                                                                                             \
    name += #member;                                                                                         \
    member = reinterpret_cast<type>(getProc(name.c_str()));
    KMO_GL_FUNCTIONS_43(KMO_GL_LOAD_OPTIONAL)
    KMO_GL_FUNCTIONS_BINARY(KMO_GL_LOAD_OPTIONAL)
#undef KMO_GL_LOAD_OPTIONAL
    return complete;
}

} // namespace qv::gl
