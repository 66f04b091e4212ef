import QtQuick 2.15

// Header of the finished upload lists.
FinishedListHeader {}
