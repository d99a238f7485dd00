#pragma once

#include "ui/common/FigureOptions.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace vorn {

// The figure's options as a user edits them before an export: width and height in mm or pixels
// (a change of unit converts them at the resolution), the resolution, the font size and the line
// width. Its controls are named (figureUnitBox, figureWidthBox, figureHeightBox, figureDpiBox,
// figureFontBox, figureLineBox) for the tests.
class FigureDialog final : public QDialog {
    Q_OBJECT

public:
    FigureDialog(QWidget* owner, const FigureOptions& proposed);

    FigureOptions Options() const;

private:
    void ConvertUnit();

    QComboBox* unitBox_;
    QDoubleSpinBox* widthBox_;
    QDoubleSpinBox* heightBox_;
    QSpinBox* dpiBox_;
    QDoubleSpinBox* fontBox_;
    QDoubleSpinBox* lineBox_;
    FigureOptions::SizeUnit unit_;
};

} // namespace vorn
