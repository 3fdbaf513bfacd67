// unpackPackage: puts the contents of a downloaded zip archive into a
// directory, whole or not at all. Packages arrive over the network and carry
// code, so no entry may write outside the directory: names with a leading
// "/" or a ".." segment, names over 512 bytes, symbolic links and other
// non-regular entries are skipped, and no path is followed through a
// symbolic link (each directory is opened on its own, without following).
//
// The entries are first written into a staging directory beside the target
// ("<target>.staging-XXXXXX", or "<target>/.staging-XXXXXX" when the target
// is a mount of its own, since the moves are renames); only when every
// entry has been read and checked are they moved in, the named last file
// (the version file) after all others, so a package that fails half way
// changes nothing and a package moved in shows its version only once its
// files are in place. The staging directory goes when the unpacking ends,
// whether it succeeded or not. While in use it is held by an exclusive
// flock on its lock file, so one that a killed or crashed unpacking left is
// told from one in use (it is the one that can be locked without waiting)
// and removed by the next unpacking of the same target, or by the client's
// start. Directories are made 0700 and files 0600, under the process's
// umask.
#pragma once

#include <string>

namespace engine::extension {

struct UnpackResult {
    bool ok = false;
    // Entries left out by the rules above (each one is logged).
    int skipped = 0;
    // Why the package was refused, when it was: the step, the file and the
    // system error.
    std::string error;
    // The system error of the step that failed: 0 when the package itself
    // is at fault (no archive, a corrupt entry), else errno of the write,
    // the making of a file or directory or the move that failed.
    int systemError = 0;
};

// The longest entry name accepted, in bytes.
constexpr size_t kMaxPackageEntryName = 512;

// Unpacks the archive at archivePath into directory (made when missing, one
// level); lastName, a name at the top of the package, is moved in last. The
// caller logs a failure, with what it knows of the package.
UnpackResult unpackPackage(const std::string& archivePath, const std::string& directory,
                           const std::string& lastName = "version.velmo");

// Removes the staging directories of target (beside it and inside it) that
// ended unpackings left (those whose lock no unpacking holds), never
// following a link. Each removal logs one line; returns how many were
// removed.
int removeStaleStagingDirectories(const std::string& target);

// Whether an entry name may be written below a directory: not empty, no
// leading "/", no ".." segment, no NUL, at most kMaxPackageEntryName bytes.
bool isSafePackageEntryName(const std::string& name);

} // namespace engine::extension
