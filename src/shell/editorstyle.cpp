#include "shell/editorstyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace {

// An icon that asks `load` for the real one the first time it is drawn or measured.
class DeferredIconEngine : public QIconEngine {
  public:
    explicit DeferredIconEngine(std::function<QIcon()> load) : load_(std::move(load)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Asked as the icon is handed over; the styles draw this arrow, so it is there until
    // loading shows otherwise.
    bool isNull() override { return loaded_ && icon_.isNull(); }
    QString key() const override { return QStringLiteral("deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

  private:
    const QIcon& icon() {
        if (!loaded_) {
            icon_ = load_();
            loaded_ = true;
        }
        return icon_;
    }

    std::function<QIcon()> load_;
    QIcon icon_;
    bool loaded_ = false;
};

} // namespace

EditorStyle::EditorStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

QIcon EditorStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                const QWidget* widget) const {
    if (which != SP_ToolBarHorizontalExtensionButton || option)
        return QProxyStyle::standardIcon(which, option, widget);
    // Either may be gone by the time the icon is first drawn.
    QPointer<QStyle> base(baseStyle());
    QPointer<QWidget> owner(const_cast<QWidget*>(widget));
    return QIcon(new DeferredIconEngine([base, owner, which] {
        QStyle* style = base ? base.data() : QApplication::style();
        return style->standardIcon(which, nullptr, owner);
    }));
}
