/*
 * Declares the kit's enums together with overloads that turn each value into its bare member name
 * or into a dotted "Type.member" form. The argument's type picks the overload, so callers use the
 * same two function names for each enum.
 */
#pragma once

#include <QString>

#include <optional>
#include <span>

namespace pebbla::varnholt {

// The kit's shared enumerations. Text forms are "VhButtonKind.primary" and likewise.
enum class VhButtonKind { primary, secondary, text };
enum class VhDialogSize { small, medium, large };
enum class VhToastKind { info, success, error };
// The order counts: memberName() uses the integer value as an index into a table in the same
// order.
enum class VhGridMove { up, down, left, right, home, end, pageUp, pageDown };
enum class VhCloseAction { hide, quit };
enum class VhCloseAnswer { cancel };
enum class VhPopoverPlacement { below };
enum class VhTitleBarStyle { hidden, normal };

// A value outside the enumerators gives a null string, not an error.
QString memberName(VhButtonKind v);
QString memberName(VhDialogSize v);
QString memberName(VhToastKind v);
QString memberName(VhGridMove v);
QString memberName(VhCloseAction v);
QString memberName(VhCloseAnswer v);
QString memberName(VhPopoverPlacement v);
QString memberName(VhTitleBarStyle v);

QString toString(VhButtonKind v);
QString toString(VhDialogSize v);
QString toString(VhToastKind v);
QString toString(VhGridMove v);
QString toString(VhCloseAction v);
QString toString(VhCloseAnswer v);
QString toString(VhPopoverPlacement v);
QString toString(VhTitleBarStyle v);

// Dialog widths in pixels: 400, 560, 880.
int dialogWidth(VhDialogSize size);

}  // namespace pebbla::varnholt
