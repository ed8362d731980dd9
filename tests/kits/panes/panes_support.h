#pragma once

#include "kits/brisquel/scope/bq_scope.h"
#include "tests/support/fake_time.h"

#include <QWidget>

namespace pebbla::test {

// Virtual time for the kit animations and tickers of the subtrees a fixture places it on.
struct FakeTimeScope {
    FakeTime time;
    FakeTimeScope() = default;
    // The kit scope of `root` (and so everything below it) runs on this time.
    void placeOn(QWidget* root) { brisquel::BqScopeProvider::on(root).setTime(&time); }
    FakeTimeScope(const FakeTimeScope&) = delete;
    FakeTimeScope& operator=(const FakeTimeScope&) = delete;
};

inline void disableAnimations(QWidget* root, bool disabled = true) {
    brisquel::BqMediaFlags media;
    media.disableAnimations = disabled;
    brisquel::BqScopeProvider::on(root).setMedia(media);
}

}  // namespace pebbla::test
