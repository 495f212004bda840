#pragma once
// The pane that shows an engine's reply as a web page, without running anything of it.

#include <QTextBrowser>

class ReplyViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReplyViewer(QWidget* parent = nullptr);
};
