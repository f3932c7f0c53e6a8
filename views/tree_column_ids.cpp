/*
 * Gives each tree column its caption's translation key; the array must follow TTreeColumn's order,
 * and other numbers yield "".
 */
#include "tree_column_ids.h"

#include <array>
#include <cstddef>

namespace dorvale {

const char* TreeColumnKey(int column) {
    static constexpr std::array<const char*, kTreeColumnCount> kKeys{
        "目录", "占父级百分比", "大小", "文件", "修改时间", "属性", "文件夹", "项目", "已分配", "变化"};
    return column >= 0 && column < kTreeColumnCount ? kKeys[static_cast<size_t>(column)] : "";
}

}  // namespace dorvale
