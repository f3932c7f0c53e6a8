/*
 * Moves one path to the trash with a blocking GIO call and copies GIO's message out before the
 * error is freed.
 */
#include <gio/gio.h>

#include "trash.h"

namespace dorvale {

bool MoveToTrash(const std::string& path, std::string& failure) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    if (!trashed) failure = error ? error->message : "not moved to the trash";
    if (error) g_error_free(error);
    g_object_unref(file);
    return trashed;
}

}  // namespace dorvale
