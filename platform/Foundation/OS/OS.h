#pragma once

#include "Foundation/Export.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// The operating system as the rest of the platform sees it. Nothing outside this unit and the file
/// units calls the system directly.
namespace Kr::OS {

/// Whether the calling thread is the user-interface thread: the thread that the host named with
/// `platformSetUIThread`, or else the first thread that asked.
KR_PLATFORM_API bool platformIsUIThread();
/// Names the calling thread as the user-interface thread from now on.
KR_PLATFORM_API void platformSetUIThread();

/// The variable's value, decoded as UTF-8; empty when it is not set.
KR_PLATFORM_API std::wstring platformGetEnvironmentVariable(std::wstring_view name);
KR_PLATFORM_API std::wstring platformGetEnvironmentVariable(std::string_view name);
/// Whether the variable is set, even to an empty value.
KR_PLATFORM_API bool platformHasEnvironmentVariable(std::string_view name);
/// Sets the variable for this process and the processes it starts; answers whether it took.
KR_PLATFORM_API bool platformSetEnvironmentVariable(std::string_view name, std::wstring_view value);
KR_PLATFORM_API bool platformUnsetEnvironmentVariable(std::string_view name);

/// Sends everything the process writes to standard output and standard error, from now on, to
/// the file: both streams share one open file, appending at one common position, so no line of
/// either overwrites the other. The file is created when missing and not emptied. False, with the
/// streams left as they were, when it cannot be opened; a FIFO that nobody reads cannot, rather
/// than being waited on.
KR_PLATFORM_API bool platformRedirectStandardStreams(const std::filesystem::path& path);
/// The same for a file the caller has opened for writing, and keeps: the streams take copies of
/// its descriptor.
KR_PLATFORM_API bool platformRedirectStandardStreams(int descriptor);

/// The user's home folder: HOME when it is an absolute path to a folder that exists, else the
/// account's own home folder from the user database when that is one; empty when neither is.
/// Nothing is made.
KR_PLATFORM_API std::filesystem::path platformGetHomeDirectory();

/// The running program's file, and the folder that holds it.
KR_PLATFORM_API std::filesystem::path platformGetExecutablePath();
KR_PLATFORM_API std::filesystem::path platformGetExecutableDirectory();

/// Opens a shared library and runs its load-time constructors, resolving all of its symbols now
/// and keeping them out of the symbols that later libraries see. Null when it cannot be opened,
/// with the loader's reason in `error`. An exception that a constructor throws cannot pass the
/// loader: it ends the process through `std::terminate`. Every library opened is closed once with
/// `platformCloseLibrary`.
KR_PLATFORM_API void* platformOpenLibrary(const std::filesystem::path& path, std::wstring& error);
/// The address of the function or object that the library itself defines under the name; null
/// when only a library it depends on defines it, or none does.
KR_PLATFORM_API void* platformLibraryOwnSymbol(void* library, const char* name);
/// Whether the address lies in the code or data of the library.
KR_PLATFORM_API bool platformLibraryHolds(void* library, const void* address);
/// The file of the loaded library, or of the program, that holds the address; empty when none
/// does.
KR_PLATFORM_API std::filesystem::path platformLibraryFileOf(const void* address);
/// The name under which the loaded library or program that holds the address exports it; empty
/// when it exports nothing there.
KR_PLATFORM_API std::string platformSymbolNameOf(const void* address);
/// The files of every library loaded in the process, the program's own excluded, in load order.
KR_PLATFORM_API std::vector<std::filesystem::path> platformLoadedLibraries();
/// Whether the file is a shared library that defines a symbol of the name itself; read as a file,
/// never loaded.
KR_PLATFORM_API bool platformLibraryFileDefines(const std::filesystem::path& file, const char* name);
/// Whether the loaded library of that file defines a symbol of the name itself.
KR_PLATFORM_API bool platformLoadedLibraryDefines(const std::filesystem::path& file, const char* name);
/// Closes a library that `platformOpenLibrary` opened; its destructors run once nothing else holds
/// it open.
KR_PLATFORM_API void platformCloseLibrary(void* library);

} // namespace Kr::OS
