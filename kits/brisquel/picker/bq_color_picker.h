#pragma once

#include "kits/brisquel/controls/bq_accessible.h"
#include "kits/brisquel/picker/bq_color_picker_model.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;

namespace pebbla::brisquel {

class BqFavoriteSwatchList;
class BqIconButton;
class BqNumberField;
class BqSectionHeader;
class BqSegmentedRow;
class BqTextField;

// The saturation and brightness area: the pure hue under a white-to-clear gradient (left to right)
// and a clear-to-black one (top to bottom), with a thumb at the current saturation and brightness.
class BqSaturationValueArea : public QWidget, public BqAccessibleDescription {
    Q_OBJECT
  public:
    static constexpr int kHeight = 200;
    explicit BqSaturationValueArea(BqColorPickerModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {300, kHeight}; }
    BqColorPickerModel& model() const { return model_; }

    // Screen readers see it as a slider with a spoken value and increase and decrease actions.
    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    std::optional<QString> accessibleText(QAccessible::Text text) const override;
    QStringList accessibleActionNames() const override;
    void runAccessibleAction(const QString& name) override;

    // Run through the boundary guard after each pick (pointer, keys, assistive step).
    void setOnPicked(std::function<void()> action) { onPicked_ = std::move(action); }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void pickAt(const QPointF& point);
    void picked();
    BqColorPickerModel& model_;
    std::function<void()> onPicked_;
};

// The hue slider: a rainbow track with a thumb at the current hue.
class BqHueSlider : public QWidget, public BqAccessibleDescription {
    Q_OBJECT
  public:
    static constexpr int kHeight = 32;
    explicit BqHueSlider(BqColorPickerModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {300, kHeight}; }
    BqColorPickerModel& model() const { return model_; }

    // Screen readers see it as a slider with a spoken value and increase and decrease actions.
    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    std::optional<QString> accessibleText(QAccessible::Text text) const override;
    QStringList accessibleActionNames() const override;
    void runAccessibleAction(const QString& name) override;

    // Run through the boundary guard after each pick (pointer, keys, assistive step).
    void setOnPicked(std::function<void()> action) { onPicked_ = std::move(action); }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void picked();
    BqColorPickerModel& model_;
    std::function<void()> onPicked_;
};

// The full colour picker: preview, saturation and brightness area, hue slider, entry formats with
// their fields, and up to 16 favourites that "+" adds and a confirmed long press removes.
class BqColorPicker : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        BqColor initialColor = BqColor::white();
        std::vector<BqColor> favorites;
        BqColorPickerModel::ColorCallback onColorChanged;
        BqColorPickerModel::FavoritesCallback onFavoritesChanged;
    };
    // Asks whether to remove a favourite; answers true only for an explicit confirmation.
    using RemovalConfirmer = std::function<QCoro::Task<bool>(BqColorPicker& picker, const QString& hexText)>;

    explicit BqColorPicker(Config config, QWidget* parent = nullptr);
    ~BqColorPicker() override;

    const BqColorPickerModel& model() const { return *model_; }
    BqColor color() const { return model_->color(); }
    const std::vector<BqColor>& favorites() const { return model_->favorites(); }

    // The owner's list changed (for example another device synced it): taken as the new favourites.
    void setFavorites(const std::vector<BqColor>& favorites);
    // Sets the colour as a tap on a favourite would.
    void setColor(const BqColor& color, const std::optional<QString>& source = std::nullopt);
    void selectFormat(BqColorPickerFormat format);

    // Writes the current colour into the hex field and into the channel fields that are not focused.
    void syncFields();

    // The confirmation used before a favourite goes; by default the kit's confirmation sheet.
    void setRemovalConfirmer(RemovalConfirmer confirmer) { confirmer_ = std::move(confirmer); }
    // Starts the removal of a favourite as a long press on it does.
    void requestRemoval(const QString& hexText);

    // The caption under the favourites header.
    QString favoritesCaption() const;

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void build();
    void retranslate();
    void restyle();
    void onModelColorChanged();
    void refreshFavorites();
    void refreshPreview();
    void applyFormat();
    void onHexTextEdited(const QString& text);
    void onChannelEdited();
    QCoro::Task<void> runRemoval(QString hexText);

    Config config_;
    std::unique_ptr<BqColorPickerModel> model_;
    RemovalConfirmer confirmer_;
    bool syncing_ = false;

    QWidget* preview_ = nullptr;
    BqSaturationValueArea* area_ = nullptr;
    BqHueSlider* hue_ = nullptr;
    QWidget* thumbs_ = nullptr;
    BqSegmentedRow* tabs_ = nullptr;
    QWidget* hexRow_ = nullptr;
    BqTextField* hexField_ = nullptr;
    QWidget* channelRow_ = nullptr;
    QHBoxLayout* channelLayout_ = nullptr;
    // The format the channel fields were made for (hex: none made yet).
    BqColorPickerFormat channelFormat_ = BqColorPickerFormat::hex;
    std::array<QLabel*, 3> channelLabels_{};
    std::array<BqNumberField*, 3> channelFields_{};
    BqIconButton* addButton_ = nullptr;
    BqSectionHeader* header_ = nullptr;
    QLabel* caption_ = nullptr;
    BqFavoriteSwatchList* favoritesRow_ = nullptr;
    QWidget* favoritesBox_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pebbla::brisquel
