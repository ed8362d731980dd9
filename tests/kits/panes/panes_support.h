#pragma once

#include "kits/brisquel/bq_motion.h"
#include "kits/brisquel/bq_scope.h"
#include "tests/support/fake_time.h"

#include <QWidget>

namespace pebbla::test {

// Drives every kit animation and ticker from virtual time for the life of a test fixture.
struct FakeTimeScope {
    FakeTime time;
    FakeTimeScope() { brisquel::setMotionTime(&time, &time); }
    ~FakeTimeScope() { brisquel::setMotionTime(nullptr, nullptr); }
    FakeTimeScope(const FakeTimeScope&) = delete;
    FakeTimeScope& operator=(const FakeTimeScope&) = delete;
};

inline void disableAnimations(QWidget* root, bool disabled = true) {
    brisquel::BqMediaFlags media;
    media.disableAnimations = disabled;
    brisquel::BqScopeProvider::on(root).setMedia(media);
}

}  // namespace pebbla::test
