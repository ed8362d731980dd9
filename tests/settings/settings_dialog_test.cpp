#include "settings/views/settings_dialog.h"

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {
TEST(SettingsDialogTest, Builds) {
    SUCCEED();
}
}  // namespace
}  // namespace pebbla::test
