// What the static C++ runtime would otherwise bring into offtide.exe.
//
// The program is built without exceptions (-fno-exceptions): it catches
// none, so every error the library raises ended in std::terminate and then
// abort. It still ends there, only without the unwinder, the exception
// classes and the handler's demangler (together about 60 kB):
// - the library's own errors (length_error, out_of_range, an empty
//   std::function called ...) go straight to abort;
// - operator new aborts when memory runs out instead of throwing
//   bad_alloc, which nothing would have caught;
// - should anything still call std::terminate, its handler aborts without
//   printing the demangled type to a console the program does not have.
// Should the program ever need to catch one of these, remove this file and
// the flag.
#include <bits/functexcept.h>
#include <cstdlib>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}

namespace std {
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
void __throw_bad_exception() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
}

// The library's operator new throws bad_alloc, and with it comes the whole
// exception machinery. No new-handler is ever installed, so there is nothing
// to retry: out of memory ends the program, as the uncaught bad_alloc did.
// Deleting stays the library's, which frees what malloc gave.
void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
        return p;
    std::abort();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
