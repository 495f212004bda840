#pragma once
// The platform's style with one change: the menu bar's overflow arrow, which a menu bar asks
// for as it is made, is read from its image files only when it is first drawn or measured.
// Reading any image file loads every image format plugin, which the window, as it first
// shows, does not need.

#include <QProxyStyle>

class EditorStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // `baseKey` names the style to follow, as QStyleFactory knows it.
    explicit EditorStyle(const QString& baseKey);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
