#pragma once

// The export options asked before a report is saved as a PDF file: which
// pages, and the document's title and creator.

#include <QDialog>
#include <optional>

class QLineEdit;
class QRadioButton;
class QSpinBox;
namespace kzo {
class GradientPanel;
class ThemedButton;
} // namespace kzo

namespace reports {

struct PdfExportOptions
{
    int firstPage = 1;
    int lastPage = 0; // 0: to the last page
    QString title;    // the document's title (its properties, not the printed heading)
    QString creator;
};

class TdlgPdfExportOptions : public QDialog
{
    Q_OBJECT
public:
    // `pages`: the report's page count; `options`: what the fields show first.
    TdlgPdfExportOptions(int pages, const PdfExportOptions &options, QWidget *owner);

    PdfExportOptions options() const;

private:
    kzo::GradientPanel *Panel;
    QRadioButton *rbAllPages;
    QRadioButton *rbPageRange;
    QSpinBox *edtFromPage;
    QSpinBox *edtToPage;
    QLineEdit *edtTitle;
    QLineEdit *edtCreator;
    kzo::ThemedButton *btnOK;
    kzo::ThemedButton *btnCancel;
};

// Shows the options over `owner`; none when the user cancelled.
std::optional<PdfExportOptions> askPdfExportOptions(QWidget *owner, int pages, const PdfExportOptions &options);

} // namespace reports
