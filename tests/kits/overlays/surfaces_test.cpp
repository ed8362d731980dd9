// What the floating surfaces paint, read from the pixels: a shadow beside the border, disabled entries
// that look disabled, in every look.

#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "tests/support/fake_time.h"
#include "tests/support/gallery_root.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace pebbla::varnholt;
using namespace std::chrono_literals;
using pebbla::gallery::GalleryMode;

namespace {

// One row per look. shadows is the answer castsShadowBelow has to give in it, so one expectation
// proves a shadow in light and dark and its absence in high contrast.
struct Look {
    const char* name;
    GalleryMode mode;
    bool shadows;  // high contrast draws none
};
constexpr Look kLooks[] = {{"light", GalleryMode::light, true},
                           {"dark", GalleryMode::dark, true},
                           {"hc", GalleryMode::highContrast, false}};

// A stage window in one look, cleared of its routes before it goes.
struct Stage {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    explicit Stage(GalleryMode mode) {
        pebbla::test::showGalleryRoot(root.get(), QStringLiteral("en"), mode, {800, 600});
    }
    // The body runs before root is destroyed, so open routes are dismissed while the window they
    // float over still exists.
    ~Stage() {
        if (auto* h = pebbla::brisquel::BqOverlayHost::find(root.get()))
            for (auto route : h->routes()) route.dismiss();
        pebbla::test::pumpEvents();
        // Objects given to deleteLater may still be waiting after plain event processing outside a
        // running event loop. Asking for that event type by name deletes them before root goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QImage picture() { return root->grab().toImage(); }
    QRect rectOf(const QWidget* w) const { return QRect(w->mapTo(root.get(), QPoint(0, 0)), w->size()); }
};

// The shadow shows just under the surface's bottom edge: darker (or, in dark looks, lighter) than the
// window far below it.
bool castsShadowBelow(const QImage& picture, const QRect& surface) {
    // The near sample is not clamped, so the surface needs five free rows below it. In a picture
    // 600 high, a surface with bottom() 583 is sampled at rows 588 and 599, since 583 + 60 = 643
    // lies past the last row. Any difference counts as a shadow, so the backdrop must be plain
    // along that column.
    const QPoint near(surface.center().x(), surface.bottom() + 5);
    const QPoint far(surface.center().x(), std::min(picture.height() - 1, surface.bottom() + 60));
    return picture.pixel(near) != picture.pixel(far);
}

VhMenuAction entry(const char* label, bool enabled) {
    VhMenuAction a;
    a.label = QString::fromUtf8(label);
    // Leaving action empty is what makes an entry disabled here. The enabled ones get a callback
    // that does nothing, as no test chooses them.
    if (enabled) a.action = [] {};
    return a;
}

TEST(SurfacesTest, ToastsMenusAndSelectListsCastTheirShadowExceptInHighContrast) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        {
            // Locals go in reverse order: first queue, then stage with its window, and time last,
            // as the queue was built on it.
            pebbla::test::FakeTime time;
            Stage stage(look.mode);
            VhToastQueue queue{time};
            const qint64 id = queue.show(stage.root.get(), QStringLiteral("Saved"));
            pebbla::test::pumpEvents();
            auto* toast = queue.widgetFor(id);
            ASSERT_NE(toast, nullptr);
            EXPECT_EQ(castsShadowBelow(stage.picture(), stage.rectOf(toast)), look.shadows) << "toast";
            queue.dismiss(id);
            pebbla::test::pumpEvents();
        }
        {
            Stage stage(look.mode);
            auto* opener = new VhInteractive(stage.root.get());
            opener->setGeometry(20, 20, 120, 30);
            opener->show();
            // (0, 30) is the lower left corner of the 30 high opener. The result is held in task
            // until the block ends and, declared after stage, it goes before the routes are
            // dismissed.
            auto task = showVhContextMenu(opener, {entry("Copy", true), entry("Paste", true)},
                                          opener->mapToGlobal(QPoint(0, 30)));
            pebbla::test::pumpEvents();
            auto menu = currentContextMenu();
            ASSERT_TRUE(menu && menu->panel);
            EXPECT_EQ(castsShadowBelow(stage.picture(), stage.rectOf(menu->panel)), look.shadows) << "menu";
        }
        {
            Stage stage(look.mode);
            auto* select = new VhSelect(
                {{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}}, QVariant(1), [](const QVariant&) {},
                QStringLiteral("Number"), stage.root.get());
            select->setGeometry(20, 20, 200, 36);
            select->show();
            QTest::mouseClick(select, Qt::LeftButton);
            pebbla::test::pumpEvents();
            auto* list = stage.root->window()->findChild<VhSelectMenu*>();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(castsShadowBelow(stage.picture(), stage.rectOf(list)), look.shadows) << "select list";
        }
    }
}

// Two entries with one label, one of them disabled: their rows must not paint alike in any look (a muted
// colour alone can equal the text colour).
TEST(SurfacesTest, ADisabledMenuEntryLooksDisabledInEveryLook) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        Stage stage(look.mode);
        auto* opener = new VhInteractive(stage.root.get());
        opener->setGeometry(20, 20, 120, 30);
        opener->show();
        auto task = showVhContextMenu(opener, {entry("Paste", true), entry("Paste", false)},
                                      opener->mapToGlobal(QPoint(0, 30)));
        pebbla::test::pumpEvents();
        auto menu = currentContextMenu();
        ASSERT_TRUE(menu && menu->panel);
        VhMenuPanel* panel = menu->panel;
        ASSERT_EQ(panel->items().size(), 2u);
        // Index -1 names neither row 0 nor row 1. A highlight on just one of them would make the
        // pictures differ for the wrong reason.
        panel->setCurrentIndex(-1);
        // Item rects are taken as panel coordinates, so the panel is grabbed on its own and cut up
        // without mapping.
        const QImage picture = panel->grab().toImage();
        const QImage enabled = picture.copy(panel->items()[0].rect);
        const QImage disabled = picture.copy(panel->items()[1].rect);
        EXPECT_NE(enabled, disabled);
    }
}

}  // namespace
