// The cropper page of the picture search: the program hands it an image path with setImg and
// reads the cut-out back with toBase64url; large, small and reset zoom the image.
(function () {
    "use strict";

    var cropper = null;

    // A local path ("/home/a.png" or "C:/a.png") as a file URL, each segment escaped.
    function fileUrl(path) {
        var segments = String(path).replace(/\\/g, "/").split("/");
        var encoded = segments.map(function (segment, index) {
            return index === 0 && /^[A-Za-z]:$/.test(segment) ? segment : encodeURIComponent(segment);
        }).join("/");
        return encoded.charAt(0) === "/" ? "file://" + encoded : "file:///" + encoded;
    }

    window.cropperReady = false;

    window.setImg = function (path) {
        var image = document.getElementById("image");
        window.cropperReady = false;
        if (cropper) {
            cropper.destroy();
            cropper = null;
        }
        image.onload = function () {
            cropper = new Cropper(image, {
                viewMode: 1,
                dragMode: "move",
                autoCropArea: 0.8,
                background: false,
                ready: function () { window.cropperReady = true; }
            });
        };
        image.src = fileUrl(path);
    };

    window.large = function () {
        if (cropper)
            cropper.zoom(0.1);
    };

    window.small = function () {
        if (cropper)
            cropper.zoom(-0.1);
    };

    window.reset = function () {
        if (cropper)
            cropper.reset();
    };

    // The crop box as a PNG data URL; empty when nothing can be cut out.
    window.toBase64url = function () {
        if (!cropper || !window.cropperReady)
            return "";
        try {
            var canvas = cropper.getCroppedCanvas();
            return canvas ? canvas.toDataURL("image/png") : "";
        } catch (e) {
            return "";
        }
    };
}());
