/*
 * Lets a user edit a figure's size, resolution, font size and line scale. The constructor fills
 * the controls from the proposed options and ties the unit box to ConvertUnit, which rewrites
 * width and height when the unit changes. unit_ records the unit those two numbers are in, and
 * Options reads it together with the controls.
 */
#include "ui/common/FigureDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

namespace vorn {

namespace {

constexpr double MillimetresPerInch = 25.4;

// The range and decimals go in before the value, because the spin box clamps and rounds what it is
// given: under its default range, which ends at 99.99, a width of 1600 would be cut. The parent
// owns the box.
QDoubleSpinBox* NumberBox(QWidget* parent, const char* name, double lowest, double highest,
                          int decimals, double value) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(lowest, highest);
    box->setDecimals(decimals);
    box->setValue(value);
    return box;
}

} // namespace

FigureDialog::FigureDialog(QWidget* owner, const FigureOptions& proposed)
    : QDialog(owner), unitBox_(new QComboBox(this)),
      widthBox_(NumberBox(this, "figureWidthBox", 10, 20000, 1, proposed.width)),
      heightBox_(NumberBox(this, "figureHeightBox", 10, 20000, 1, proposed.height)),
      dpiBox_(new QSpinBox(this)),
      fontBox_(NumberBox(this, "figureFontBox", 4, 48, 1, proposed.fontPoints)),
      lineBox_(NumberBox(this, "figureLineBox", 0.25, 8, 2, proposed.lineScale)),
      unit_(proposed.unit) {
    setWindowTitle(QStringLiteral("図の設定"));
    unitBox_->setObjectName(QStringLiteral("figureUnitBox"));
    unitBox_->addItems({QStringLiteral("mm"), QStringLiteral("ピクセル")});
    unitBox_->setCurrentIndex(proposed.unit == FigureOptions::SizeUnit::Millimetres ? 0 : 1);
    dpiBox_->setObjectName(QStringLiteral("figureDpiBox"));
    dpiBox_->setRange(50, 2400);
    dpiBox_->setValue(proposed.dotsPerInch);
    dpiBox_->setSuffix(QStringLiteral(" dpi"));
    fontBox_->setSuffix(QStringLiteral(" pt"));
    lineBox_->setSuffix(QStringLiteral(" 倍"));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("単位(&U)"), unitBox_);
    form->addRow(QStringLiteral("幅(&W)"), widthBox_);
    form->addRow(QStringLiteral("高さ(&H)"), heightBox_);
    form->addRow(QStringLiteral("解像度(&R)"), dpiBox_);
    form->addRow(QStringLiteral("文字の大きさ(&F)"), fontBox_);
    form->addRow(QStringLiteral("線の太さ(&L)"), lineBox_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected last: adding the items first selects mm, which would otherwise convert sizes
    // proposed in pixels.
    connect(unitBox_, &QComboBox::currentIndexChanged, this, &FigureDialog::ConvertUnit);
}

// The same figure in the other unit: pixels are millimetres at the resolution.
void FigureDialog::ConvertUnit() {
    const FigureOptions::SizeUnit unit = unitBox_->currentIndex() == 0
                                             ? FigureOptions::SizeUnit::Millimetres
                                             : FigureOptions::SizeUnit::Pixels;
    // The numbers are already in this unit, so the factor must not be applied again.
    if (unit == unit_) {
        return;
    }
    // At 192 dpi this is about 7.56, so 100 mm becomes 755.9 pixels. The boxes round each result
    // to one decimal and hold it between 10 and 20000.
    const double pixelsPerMillimetre = dpiBox_->value() / MillimetresPerInch;
    const double factor =
        unit == FigureOptions::SizeUnit::Pixels ? pixelsPerMillimetre : 1 / pixelsPerMillimetre;
    widthBox_->setValue(widthBox_->value() * factor);
    heightBox_->setValue(heightBox_->value() * factor);
    unit_ = unit;
}

// Returns the values as the boxes hold them, clamped and rounded, not the proposed ones.
FigureOptions FigureDialog::Options() const {
    FigureOptions options;
    options.unit = unit_;
    options.width = widthBox_->value();
    options.height = heightBox_->value();
    options.dotsPerInch = dpiBox_->value();
    options.fontPoints = fontBox_->value();
    options.lineScale = lineBox_->value();
    return options;
}

} // namespace vorn
