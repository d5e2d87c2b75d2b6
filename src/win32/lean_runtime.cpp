// What the static C++ runtime would otherwise bring into offtide.exe.
//
// The program catches no exceptions, so every throw ends in std::terminate.
// Raising the library's own errors (length_error and the like) directly as
// std::terminate keeps that outcome but leaves out the exception classes
// built on the old string and the string code they pull in, about 87 kB.
// The default terminate handler prints the demangled exception type, which
// takes a 46 kB demangler and has no console to print to here: abort alone.
// Should the program ever catch one of these, remove this file.
#include <bits/functexcept.h>
#include <cstdlib>
#include <exception>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}

namespace std {
// Cheap to raise as they are: their classes hold no string.
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }

void __throw_bad_exception() { std::terminate(); }
void __throw_bad_cast() { std::terminate(); }
void __throw_bad_typeid() { std::terminate(); }
void __throw_logic_error(const char*) { std::terminate(); }
void __throw_domain_error(const char*) { std::terminate(); }
void __throw_invalid_argument(const char*) { std::terminate(); }
void __throw_length_error(const char*) { std::terminate(); }
void __throw_out_of_range(const char*) { std::terminate(); }
void __throw_out_of_range_fmt(const char*, ...) { std::terminate(); }
void __throw_runtime_error(const char*) { std::terminate(); }
void __throw_range_error(const char*) { std::terminate(); }
void __throw_overflow_error(const char*) { std::terminate(); }
void __throw_underflow_error(const char*) { std::terminate(); }
}
