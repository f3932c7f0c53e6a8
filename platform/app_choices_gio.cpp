/*
 * Asks GIO which applications handle a MIME type and which type a path has, and starts a chosen
 * application on a list of paths. The type from MimeTypeOf can go to AppsForType, whose ids
 * LaunchApp and LaunchCommand look up again as desktop entries. No state is kept between calls, so
 * each function releases the GIO objects it took.
 */
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "app_choices.h"

namespace dorvale {

std::vector<TAppChoice> AppsForType(const std::string& mimeType) {
    std::vector<TAppChoice> choices;
    GList* all = g_app_info_get_all_for_type(mimeType.c_str());
    for (GList* it = all; it; it = it->next) {
        auto* info = static_cast<GAppInfo*>(it->data);
        const char* id = g_app_info_get_id(info);
        const char* name = g_app_info_get_name(info);
        // GIO may return a null id for an application not built from a desktop file; such an entry
        // could not be launched by id later.
        if (id && name) choices.push_back({id, name});
    }
    g_list_free_full(all, g_object_unref);
    return choices;
}

std::string MimeTypeOf(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GFileInfo* info =
        g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    std::string mime;
    if (info) {
        if (const char* type = g_file_info_get_content_type(info)) {
            gchar* asMime = g_content_type_get_mime_type(type);
            // Assigning a null pointer to a std::string is undefined, so a type without a MIME
            // form leaves the result empty.
            if (asMime) mime = asMime;
            g_free(asMime);
        }
        g_object_unref(info);
    }
    g_object_unref(file);
    return mime;
}

bool LaunchApp(const std::string& id, const std::vector<std::string>& paths, std::string& failure) {
    GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
    if (!info) {
        failure = "no such application";
        return false;
    }
    GList* files = nullptr;
    // Prepending from the back keeps the order of `paths` without walking the list for each
    // append: for a, b it prepends b, then a.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        files = g_list_prepend(files, g_file_new_for_path(it->c_str()));
    GError* error = nullptr;
    const bool started = g_app_info_launch(G_APP_INFO(info), files, nullptr, &error);
    if (!started) failure = error ? error->message : "not started";
    if (error) g_error_free(error);
    g_list_free_full(files, g_object_unref);
    g_object_unref(info);
    return started;
}

std::vector<std::string> LaunchCommand(const std::string& id, const std::vector<std::string>& paths) {
    GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
    if (!info) return {};
    const char* file = g_desktop_app_info_get_filename(info);
    std::vector<std::string> argv;
    if (file) {
        argv = {"gio", "launch", file};
        argv.insert(argv.end(), paths.begin(), paths.end());
    }
    // `file` belongs to `info`, so it is copied into `argv` before this release.
    g_object_unref(info);
    return argv;
}

}  // namespace dorvale
