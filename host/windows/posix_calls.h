// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX calls that the shared host code makes, in Windows terms: the
// Windows build includes this header before every file (cmake/windows.cmake),
// so the files stay one text for both systems. Every file is opened binary
// and not inherited; a rename replaces the file it lands on, as on POSIX.
// Every name is UTF-8, whatever the ANSI code page: the calls here go through
// Windows' wide-character calls, for the C library's narrow ones take names
// in the ANSI code page, which is UTF-8 only where Windows honours the
// manifest's setting (Windows 10 1903 and later).
#pragma once

#include <fcntl.h>
#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

#ifndef O_CLOEXEC
#define O_CLOEXEC (O_NOINHERIT | O_BINARY)
#endif
// Opening never blocks on Windows; a pipe's silence is waited out by poll.
#define O_NONBLOCK 0
// Windows opens no folder as a file, which is all these are used for.
#define O_DIRECTORY 0
#define O_NOFOLLOW 0
#define S_ISSOCK(mode) 0
#define O_NOCTTY 0
// Windows has no SIGPIPE: a write to a pipe without reader just fails. The
// number makes signal() refuse it, harmlessly.
#define SIGPIPE 13
// Links are followed by Windows' own calls (host/windows/folder_file_windows.cpp).
#define S_ISLNK(mode) 0
#define lstat stat
// The longest name of one file or folder that Windows takes.
#ifndef NAME_MAX
#define NAME_MAX 255
#endif

#define F_GETFD 4
#define F_GETFL 1
#define F_SETFL 2
#define F_DUPFD_CLOEXEC 3

// Only what the host code asks: whether fd is open, the flags (none to
// change) and a duplicate.
int fcntl(int fd, int command, ...);

// A path is opened with openat(AT_FDCWD, ...), which takes it as UTF-8; the
// C library's open would take it in the ANSI code page, and is kept from use.
#define AT_FDCWD (-100)
extern "C" __attribute__((deprecated("takes the name in the ANSI code page: use openat(AT_FDCWD, ...)"))) int __cdecl
open(const char* path, int flags, ...);

// Folders have no permission bits to give on Windows.
int mkdir(const char* path, int mode);
inline int fchmod(int, int) { return 0; }
inline int fsync(int fd) { return _commit(fd); }

// A new file from template's trailing XXXXXX, created exclusively.
int mkostemp(char* name, int flags);

// Files beside a folder that a FolderFile holds, named by its number.
int openat(int folder, const char* name, int flags, ...);
int unlinkat(int folder, const char* name, int flags);
int faccessat(int folder, const char* name, int mode, int flags);

// stat with an identity of the file in st_dev and st_ino (msvcrt gives the
// drive and 0), so that two names of one file compare equal, as on POSIX.
// A function-like macro: `struct stat` stays as it is.
int kl_stat(const char* path, struct stat* status);
#define stat(path, status) kl_stat(path, status)

// rename that replaces an existing file, written through to the disk.
int kl_replacing_rename(const char* from, const char* to);
#define rename kl_replacing_rename

#include <ctime>
inline std::tm* localtime_r(const std::time_t* time, std::tm* local) {
    return localtime_s(local, time) == 0 ? local : nullptr;
}
