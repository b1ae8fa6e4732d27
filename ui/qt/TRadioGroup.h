#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace ui {

// A captioned group of radio buttons laid out in equal column slots, with
// exactly one item chosen. The arrow keys move the choice and the focus
// between the items, round past either end.
class TRadioGroup : public QGroupBox {
    Q_OBJECT

  public:
    TRadioGroup(const QString& caption, int columns, const QStringList& items,
                QWidget* parent = nullptr);

    int itemIndex() const { return buttons_.checkedId(); }
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void arrangeButtons();

    int columns_;
    QButtonGroup buttons_;
};

}  // namespace ui
