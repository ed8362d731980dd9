// Menu entries: their text forms and the cleaning of a level.
#include "kits/varnholt/menus/vh_menus.h"

#include <algorithm>

namespace pebbla::varnholt {

QString toString(VhTextEditingRole role) {
    switch (role) {
        case VhTextEditingRole::undo:
            return QStringLiteral("VhTextEditingRole.undo");
        case VhTextEditingRole::redo:
            return QStringLiteral("VhTextEditingRole.redo");
        case VhTextEditingRole::cut:
            return QStringLiteral("VhTextEditingRole.cut");
        case VhTextEditingRole::copy:
            return QStringLiteral("VhTextEditingRole.copy");
        case VhTextEditingRole::paste:
            return QStringLiteral("VhTextEditingRole.paste");
        case VhTextEditingRole::selectAll:
            return QStringLiteral("VhTextEditingRole.selectAll");
    }
    // Reached only by a value outside the cases above, which gives a null string.
    return {};
}

QString toString(VhProvidedMenuItemType type) {
    // The enumerator's numeric value is the index, so the names must keep the order of the enum,
    // and a new enumerator needs its name here.
    static const char* const names[] = {"about",           "quit",      "services", "hide",
                                        "hideOthers",      "showAll",   "minimize", "zoom",
                                        "bringAllToFront", "fullScreen"};
    return QStringLiteral("VhProvidedMenuItemType.") + QLatin1String(names[static_cast<int>(type)]);
}

// Drops provided items and leaves dividers only between two entries that remain. For example,
// divider, A, divider, provided item, divider, B, divider becomes A, divider, B.
std::vector<VhMenuEntry> cleanMenuEntries(const std::vector<VhMenuEntry>& entries) {
    std::vector<VhMenuEntry> out;
    for (const auto& e : entries) {
        // Provided items go before the divider test, so the dividers on both sides of one collapse
        // into one.
        if (std::holds_alternative<VhProvidedMenuItem>(e)) continue;
        if (std::holds_alternative<VhMenuDivider>(e)) {
            if (out.empty() || std::holds_alternative<VhMenuDivider>(out.back())) continue;
        }
        out.push_back(e);
    }
    while (!out.empty() && std::holds_alternative<VhMenuDivider>(out.back())) out.pop_back();
    return out;
}

bool hasLeadingColumn(const std::vector<VhMenuEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const VhMenuEntry& e) {
        const auto* a = std::get_if<VhMenuAction>(&e);
        // The test is whether checked holds a value, so an action that is currently unchecked
        // reserves the column too.
        return a && (a->icon || a->checked);
    });
}

}  // namespace pebbla::varnholt
