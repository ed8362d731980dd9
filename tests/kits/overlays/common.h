#pragma once

#include "kits/brisquel/overlays/bq_overlay.h"
#include "tests/support/fake_time.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

// A shown, active window of a given size for the kit's overlays.
struct TestWindow {
    QWidget window;
    explicit TestWindow(QSize size = {1000, 700}) {
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Routes still open when a window goes away are closed first, as the app's windows do.
    ~TestWindow() {
        if (auto* h = pebbla::brisquel::BqOverlayHost::find(&window)) {
            for (auto route : h->routes()) route.dismiss();
        }
        pebbla::test::pumpEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    pebbla::brisquel::BqOverlayHost& host() { return pebbla::brisquel::BqOverlayHost::of(&window); }
    pebbla::brisquel::BqRoute top() { return host().topModal(); }
    QWidget* barrier() {
        QWidget* found = nullptr;
        for (auto* w : host().findChildren<QWidget*>(QStringLiteral("bq-overlay-barrier"),
                                                     Qt::FindDirectChildrenOnly)) {
            if (w->isVisible()) found = w;
        }
        return found;
    }
};
