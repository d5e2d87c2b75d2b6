// The About box: product name, version and where to find the developers.
#pragma once

#include "layout.h"

#include <QDialog>

class ImageWidget;
class QLabel;
class QPushButton;

class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Makes a label owned by the dialog, with its top left corner at the given point.
    QLabel* AddLabel(const char* name, const QString& text, offtide::layout::Point at);

    // Keeps later shows from centring the box again.
    bool shownOnce_ = false;

    // Qt deletes these children along with the dialog.
    ImageWidget* Image1;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label5;
    QLabel* Label7;
    QLabel* Label6;
    QLabel* Label8;
    QPushButton* Button1;
};
