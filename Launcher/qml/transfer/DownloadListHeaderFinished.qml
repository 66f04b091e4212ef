import QtQuick 2.15

// Header of the finished download list.
FinishedListHeader {}
