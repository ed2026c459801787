// The precompiled header donor of the libraries (cmake/kmo.cmake): the
// headers come in ahead of this file, which defines nothing.
