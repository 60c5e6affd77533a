#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// The kinds of picture the windows load and paste, over Qt's image formats.
enum TGraphicClass { gcNone, gcBitmap, gcPNG, gcIcon, gcJPEG };

// The Qt image format written for a kind ("BMP", "PNG", "ICO", "JPG"); empty for gcNone.
QString GraphicFormat(TGraphicClass kind);
// The file extension (".png") and the file-dialog filter ("Imágenes PNG (*.png)|*.png") of
// a kind; empty for gcNone.
QString GraphicExtension(TGraphicClass kind);
QString GraphicFilter(TGraphicClass kind);

// One picture of a known kind.
class TGraphic {
public:
    explicit TGraphic(TGraphicClass kind) : kind_(kind) {}

    TGraphicClass Kind() const { return kind_; }
    const QImage& Image() const { return image_; }
    void SetImage(const QImage& image) { image_ = image; }
    bool Empty() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

private:
    TGraphicClass kind_;
    QImage image_;
};

// A picture holder: an image (or none) and a change event raised after every change.
class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    const QImage& Image() const { return image_; }
    TGraphicClass Kind() const { return kind_; }
    bool Empty() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

    void SetImage(const QImage& image, TGraphicClass kind = gcBitmap);
    // Takes the other picture's content.
    void Assign(const TPicture& other) { SetImage(other.image_, other.kind_); }
    void Clear() { SetImage(QImage(), gcNone); }

    std::function<void()> OnChange;

private:
    QImage image_;
    TGraphicClass kind_ = gcNone;
};
