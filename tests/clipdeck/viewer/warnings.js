// Every warning fails a test, except those of the machine the tests run on: the offscreen
// platform's missing window functions, a missing sound server and the media back end's own
// network reports.
var unexpected = /^(?!This plugin does not support|PulseAudioService:|Warning: |QStandardPaths:)/
