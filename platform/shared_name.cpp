/*
 * Maps a name to three files in a folder under /tmp and takes the name by locking one of them. A
 * claim first works out the paths, then locks the owner file, then unlinks the object, and the
 * name stays taken while the caller keeps the descriptor.
 */
#include "platform/shared_name.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A slash would leave the folder. Two characters for one keep the longest name within a socket address.
std::string as_file_name(std::string_view name) {
    std::string file;
    for (const char letter : name) {
        if (letter == '/' || letter == '%') {
            file += '%';
        }
        file += letter == '/' ? '_' : letter;
    }
    return file;
}

bool is_private_folder(const std::string& folder) {
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

dos_result_t shared_name_locate(std::string_view name, shared_name_t& paths) {
    if (!name.starts_with('\\')) {
        return ERROR_INVALID_NAME;
    }
    const std::string folder = "/tmp/drov-control-" + std::to_string(geteuid());
    // Failure is ignored, as the folder may exist already: the check that follows decides. Its
    // lstat does not follow a symbolic link, so a link is refused.
    mkdir(folder.c_str(), S_IRWXU);
    if (!is_private_folder(folder)) {
        return ERROR_ACCESS_DENIED;
    }
    const std::string file = as_file_name(name);
    // An object's file begins with a backslash, so no name can run into a lock file.
    paths = {folder + "/" + file, folder + "/owner" + file, folder + "/client" + file};
    return NO_ERROR;
}

dos_result_t shared_name_claim(std::string_view name, shared_name_t& paths, descriptor_t& lock) {
    if (const dos_result_t result = shared_name_locate(name, paths); result != NO_ERROR) {
        return result;
    }
    lock = shared_name_lock(paths.owner_lock, O_CREAT);
    if (!lock) {
        return errno == EWOULDBLOCK ? ERROR_DUPLICATE_NAME : ERROR_ACCESS_DENIED;
    }
    // Only after the lock: before it, this would remove the object of a living owner.
    unlink(paths.object.c_str());
    return NO_ERROR;
}

descriptor_t shared_name_lock(const std::string& path, int flags) {
    descriptor_t file{open(path.c_str(), O_RDONLY | O_CLOEXEC | flags, shared_name_mode)};
    if (!file || flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return {};
    }
    return file;
}
