#include "kits/brisquel/scope/bq_scope.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

namespace pebbla::brisquel {

bool BqSettings::differsForDependants(const BqSettings& other) const {
    return appLogo != other.appLogo || scale != other.scale || fontFamily != other.fontFamily ||
           iconRendering != other.iconRendering || smallIcons != other.smallIcons;
}

BqSettings BqSettings::forApplication(BqFontFamily family) {
    BqSettings s;
    s.appLogo = appLogoGlyph();
    s.scale = 0.81;
    s.fontFamily = family;
    s.iconRendering = BqIconRendering::vector;
    s.smallIcons = true;
    return s;
}

BqSettings BqSettings::of(const QWidget* place) {
    return BqScope::settingsOf(place);
}
BqFontFamily BqSettings::fontFamilyOf(const QWidget* place) {
    return BqScope::settingsOf(place).fontFamily;
}

namespace {
// Each widget's layer by its widget. Every theme, settings or typography read asks this of each ancestor
// of the reading widget; a search of each ancestor's children made that grow with the siblings (a
// sidebar of 200 tags asked it of a column of 200 rows for each row). Widgets live on the UI thread only.
QHash<const QObject*, BqScopeProvider*>& layers() {
    static auto* byOwner = new QHash<const QObject*, BqScopeProvider*>();
    return *byOwner;
}
}  // namespace

BqScopeProvider::BqScopeProvider(QWidget* owner) : QObject(owner), key_(owner) {
    setObjectName(QStringLiteral("bq-scope"));
    layers().insert(key_, this);
}

BqScopeProvider::~BqScopeProvider() {
    if (const auto found = layers().constFind(key_); found != layers().cend() && *found == this)
        layers().erase(found);
}

QWidget* BqScopeProvider::owner() const {
    return static_cast<QWidget*>(parent());
}

BqScopeProvider* BqScopeProvider::find(const QWidget* widget) {
    if (!widget) return nullptr;
    return layers().value(widget, nullptr);
}

BqScopeProvider& BqScopeProvider::on(QWidget* widget) {
    Q_ASSERT(widget);
    if (auto* existing = find(widget)) return *existing;
    return *new BqScopeProvider(widget);
}

void BqScopeProvider::setTheme(std::optional<BqTheme> theme) {
    theme_ = std::move(theme);
    // Qt's stock widgets below (text edits, scroll bars) read QPalette; keep it in step.
    if (theme_ && theme_->palette) owner()->setPalette(theme_->qtPalette());
    BqThemeHub::instance().announce(owner());
}

void BqScopeProvider::setSettings(std::optional<BqSettings> settings) {
    const bool tell = settings.has_value() != settings_.has_value() ||
                      (settings && settings_ && settings->differsForDependants(*settings_));
    settings_ = std::move(settings);
    if (tell) BqThemeHub::instance().announce(owner());
}

void BqScopeProvider::setTextDirection(std::optional<Qt::LayoutDirection> direction) {
    if (direction == direction_) return;
    direction_ = direction;
    if (direction_) owner()->setLayoutDirection(*direction_);
    BqThemeHub::instance().announce(owner());
}

void BqScopeProvider::setMedia(std::optional<BqMediaFlags> media) {
    if (media == media_) return;
    media_ = media;
    BqThemeHub::instance().announce(owner());
}

namespace {
// The nearest layer at or above `place` whose `field` is set.
template <typename T>
std::optional<T> nearest(const QWidget* place, const std::optional<T>& (BqScopeProvider::*field)() const) {
    for (const QWidget* w = place; w; w = w->parentWidget()) {
        if (const auto* layer = BqScopeProvider::find(w)) {
            const auto& value = (layer->*field)();
            if (value) return value;
        }
    }
    return std::nullopt;
}
}  // namespace

namespace BqScope {

const BqTheme* findTheme(const QWidget* place) {
    for (const QWidget* w = place; w; w = w->parentWidget()) {
        if (const auto* layer = BqScopeProvider::find(w); layer && layer->theme()) return &*layer->theme();
    }
    return nullptr;
}

BqTheme themeOf(const QWidget* place) {
    if (auto theme = nearest(place, &BqScopeProvider::theme)) return *theme;
    return {};
}

BqSettings settingsOf(const QWidget* place) {
    if (auto settings = nearest(place, &BqScopeProvider::settings)) return *settings;
    return {};
}

Qt::LayoutDirection textDirectionOf(const QWidget* place) {
    if (auto direction = nearest(place, &BqScopeProvider::textDirection)) return *direction;
    return place ? place->layoutDirection() : Qt::LeftToRight;
}

BqMediaFlags mediaOf(const QWidget* place) {
    if (auto media = nearest(place, &BqScopeProvider::media)) return *media;
    return {};
}

BqTargetPlatform targetPlatformOf(const QWidget* place) {
    const BqTheme* theme = findTheme(place);
    return theme ? theme->platform : hostPlatform();
}

namespace {
runtime::Scheduler* findScheduler(const QWidget* place) {
    for (const QWidget* w = place; w; w = w->parentWidget()) {
        if (const auto* layer = BqScopeProvider::find(w); layer && layer->scheduler())
            return layer->scheduler();
    }
    return nullptr;
}
runtime::Clock* findClock(const QWidget* place) {
    for (const QWidget* w = place; w; w = w->parentWidget()) {
        if (const auto* layer = BqScopeProvider::find(w); layer && layer->clock()) return layer->clock();
    }
    return nullptr;
}
}  // namespace

runtime::Scheduler& schedulerOf(const QWidget* place) {
    runtime::Scheduler* found = findScheduler(place);
    return found ? *found : runtime::systemScheduler();
}

runtime::Clock& clockOf(const QWidget* place) {
    runtime::Clock* found = findClock(place);
    return found ? *found : runtime::systemClock();
}

BqScopeSnapshot snapshotOf(const QWidget* place) {
    return {themeOf(place), settingsOf(place), textDirectionOf(place), mediaOf(place)};
}

namespace {
void copyLayer(QWidget* overlay, const QWidget* openedFrom) {
    const BqScopeSnapshot snapshot = snapshotOf(openedFrom);
    auto& layer = BqScopeProvider::on(overlay);
    // A theme without a palette would let the overlay follow later default changes while the place it
    // came from is frozen; resolve the palette now so the overlay matches what was on screen.
    BqTheme theme = snapshot.theme;
    if (!theme.palette) theme.palette = BqPalette::of(openedFrom);
    layer.setTheme(theme);
    layer.setSettings(snapshot.settings);
    layer.setTextDirection(snapshot.textDirection);
    layer.setMedia(snapshot.media);
    if (!layer.scheduler()) layer.setScheduler(findScheduler(openedFrom));
    if (!layer.clock()) layer.setClock(findClock(openedFrom));
}
}  // namespace

void copyInto(QWidget* overlay, const QWidget* openedFrom) {
    if (!overlay) return;
    copyLayer(overlay, openedFrom);
}

void followFrom(QWidget* overlay, const QWidget* openedFrom) {
    if (!overlay) return;
    copyLayer(overlay, openedFrom);
    // Once per overlay: a second call only takes a fresh copy.
    static const char* const kFollows = "bqScopeFollows";
    if (!openedFrom || overlay->property(kFollows).toBool()) return;
    overlay->setProperty(kFollows, true);
    QPointer<QWidget> target(overlay);
    QPointer<const QWidget> source(openedFrom);
    QObject::connect(
        &BqThemeHub::instance(), &BqThemeHub::scopeChanged, overlay,
        runtime::guarded(runtime::area::brisquel, u"follow scope", [target, source](QWidget* root) {
            if (!target || !source || target == source || target->isAncestorOf(source)) return;
            // Its own layer's announcements are the answer to this.
            if (root && (root == target || target->isAncestorOf(root))) return;
            if (BqThemeHub::reaches(root, source)) copyLayer(target, source);
        }));
}

}  // namespace BqScope

BqThemeHub& BqThemeHub::instance() {
    static BqThemeHub* hub = new BqThemeHub;  // lives for the process, past QApplication's end
    return *hub;
}

void BqThemeHub::announce(QWidget* root) {
    emit scopeChanged(root);
}

bool BqThemeHub::reaches(const QWidget* root, const QWidget* widget) {
    if (!widget) return false;
    return !root || root == widget || root->isAncestorOf(widget);
}

namespace {

// Re-runs a widget's restyle when it lands in a new place: its own re-parenting, or its showing after
// an ancestor was placed.
class Restyler : public QObject {
  public:
    Restyler(QWidget* widget, std::function<void()> restyle) : QObject(widget), restyle_(std::move(restyle)) {
        widget->installEventFilter(this);
    }
    void run() {
        // A restyle that sets the widget's own scope layer (an accent scope) announces that change;
        // it already is the answer to it.
        if (running_) return;
        running_ = true;
        runtime::runGuarded(runtime::area::brisquel, u"restyle", restyle_);
        running_ = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
            run();
        return false;
    }

  private:
    std::function<void()> restyle_;
    bool running_ = false;
};

}  // namespace

void BqThemeHub::restyleOnChange(QWidget* widget, std::function<void()> restyle) {
    if (!widget || !restyle) return;
    auto* restyler = new Restyler(widget, std::move(restyle));
    restyler->run();
    QPointer<QWidget> guard(widget);
    QObject::connect(&instance(), &BqThemeHub::scopeChanged, restyler,
                     runtime::guarded(runtime::area::brisquel, u"restyle", [guard, restyler](QWidget* root) {
                         if (guard && reaches(root, guard)) restyler->run();
                     }));
}

void BqThemeHub::repaintOnChange(QWidget* widget) {
    QPointer<QWidget> guard(widget);
    QObject::connect(&instance(), &BqThemeHub::scopeChanged, widget,
                     runtime::guarded(runtime::area::brisquel, u"repaint", [guard](QWidget* root) {
                         if (guard && reaches(root, guard)) guard->update();
                     }));
}

}  // namespace pebbla::brisquel
