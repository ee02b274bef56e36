#pragma once
// "按协议生成…": a code typed by its protocol and parameters. The user picks a protocol of the
// table (the search matches names and aliases), fills a field per parameter (empty takes the
// default), and sees the code drawn as the chart draws a channel's code, or the engine's message
// when a parameter is refused; only a rendered code can be taken. The dialog only collects the
// choice: the caller puts the code into the channel or the library.
#include "core/protocolcode.h"

#include <QDialog>

#include <vector>

class QChartView;
class QFormLayout;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QPushButton;
class QValueAxis;

class TProtocolCodeDialog : public QDialog {
    Q_OBJECT
public:
    enum TDestination { IntoChannel, IntoLibrary };

    TProtocolCodeDialog(QWidget *parent, int channel);

    QLineEdit *SearchEdit;
    QListWidget *ProtocolList;
    QChartView *Preview;
    QLabel *SearchLabel, *ParametersLabel, *ResultLabel;
    QPushButton *ChannelButton, *LibraryButton, *CloseButton;
    // The parameter fields of the picked protocol, in its order; their accessible names are the
    // parameters' names.
    std::vector<QLineEdit *> ParameterEdits;

    // What was rendered last; not Ok while a parameter is refused.
    const TTypedCode &Typed() const { return typed; }
    TDestination Destination() const { return destination; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void filter(const QString &text);
    void showProtocol(int row);
    void render();
    void showResult();
    void take(TDestination where);

    int channel;
    QFormLayout *parameters;
    std::vector<QLabel *> parameterLabels;
    std::vector<TParameterInfo> fields;
    const irp::TProtocolEntry *protocol = nullptr;
    TTypedCode typed;
    QString frameError;
    QLineSeries *trace;
    QValueAxis *timeAxis, *levelAxis;
    TDestination destination = IntoChannel;
};
