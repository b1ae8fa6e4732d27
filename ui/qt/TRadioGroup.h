#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace ui {

// A captioned group of radio buttons laid out in equal column slots, with
// exactly one item chosen.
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

  private:
    void arrangeButtons();

    int columns_;
    QButtonGroup buttons_;
};

}  // namespace ui
