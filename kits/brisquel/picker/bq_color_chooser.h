#pragma once

#include "kits/brisquel/picker/bq_color_picker_model.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pebbla::brisquel {

class BqColorSwatch;
class BqColorSwatchRow;

// The compact colour chooser: the no-colour swatch, the recent colours, the favourites and the way to
// more colours. With neither recents nor favourites it is a single "Choose color" tile.
class BqColorChooser : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        std::optional<BqColor> selected;  // none: no colour
        std::vector<BqColor> recents;
        std::vector<BqColor> favorites;
        std::function<void(const BqColor&)> onColorChosen;
        std::function<void()> onNoColor;
        std::function<void()> onMoreColors;
    };

    explicit BqColorChooser(Config config, QWidget* parent = nullptr);

    void setSelected(const std::optional<BqColor>& selected);
    void setColors(const std::vector<BqColor>& recents, const std::vector<BqColor>& favorites);
    const BqChooserLayout& layoutPlan() const { return plan_; }
    // The swatch with this element key, if shown.
    BqColorSwatch* swatch(const QString& key) const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();
    // The catalogue the texts were last taken from.
    const void* shownTexts_ = nullptr;
    void restyle();
    void addRow(const QString& title, const std::vector<BqChooserSwatch>& swatches);
    void onSwatch(const BqChooserSwatch& swatch);

    Config config_;
    BqChooserLayout plan_;
    QVBoxLayout* column_ = nullptr;
    std::vector<QLabel*> headers_;
    std::vector<BqColorSwatchRow*> rows_;
};

}  // namespace pebbla::brisquel
