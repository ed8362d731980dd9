/*
 * Names the kit's icons in one macro list and declares how a name becomes a picture. The list
 * expands into the enum BqIcons; from a member come its spoken name, its SVG file name and its
 * asset paths, and a BqIconRecord carries such a path with package, box, tint and rendering until
 * paint draws it. BqIconAssets stands beside this route: it knows which members have a 16 px
 * drawing and turns an asset path back into a member, and styled consults it. Records are plain
 * values that hold no widget, so the palette and switches of a place are read when a record is
 * made.
 */
#pragma once

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_color.h"

#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// Only references and pointers to QPainter and QWidget occur below, so these declarations are
// enough here; code that works with the objects themselves includes the Qt headers.
class QPainter;
class QWidget;

// moc cannot expand the member list below; nothing here is a Qt meta-object.
#ifndef Q_MOC_RUN
namespace pebbla::brisquel {

// The kit's icons. A member's name is its stored and spoken form; `template_` stands for "template",
// which C++ reserves.
#define BQ_ICON_MEMBERS(X)          \
    X(accessibility)                \
    X(accessKey)                    \
    X(addCategory)                  \
    X(ai)                           \
    X(aIsForAutomatic)              \
    X(alarmClock)                   \
    X(album)                        \
    X(alien)                        \
    X(appleLogo)                    \
    X(appStore)                     \
    X(archive)                      \
    X(archiveCounters)              \
    X(archiveExtract)               \
    X(arrowDown)                    \
    X(arrowLeft)                    \
    X(arrowRight)                   \
    X(arrowUp)                      \
    X(aspectRatio169)               \
    X(aspectRatio43)                \
    X(asterisk)                     \
    X(at)                           \
    X(backlinks)                    \
    X(banknote)                     \
    X(barChart)                     \
    X(barcodeScan)                  \
    X(biometry)                     \
    X(block)                        \
    X(bluesky)                      \
    X(bookmark)                     \
    X(bottle)                       \
    X(brackets)                     \
    X(briefcase)                    \
    X(bubble)                       \
    X(bug)                          \
    X(bus)                          \
    X(cake)                         \
    X(calendar)                     \
    X(calendarDate)                 \
    X(calendarList)                 \
    X(calendarReturn)               \
    X(calendarSchedule31)           \
    X(calendarSchedule7)            \
    X(calendarScheduleRefresh)      \
    X(calendarTearOffPage31)        \
    X(calendarTearOffPage7)         \
    X(calendarTearOffTop)           \
    X(calendarToday)                \
    X(callout)                      \
    X(calorieUnitKcal)              \
    X(calorieUnitKj)                \
    X(camera)                       \
    X(cameraOff)                    \
    X(cameraSwitch)                 \
    X(can)                          \
    X(candy)                        \
    X(capsule)                      \
    X(car)                          \
    X(carousel)                     \
    X(categories)                   \
    X(cellphoneDevice)              \
    X(cellphoneDeviceLight)         \
    X(cellphoneVibrationIntensity1) \
    X(cellphoneVibrationIntensity2) \
    X(cellphoneVibrationIntensity3) \
    X(chair)                        \
    X(chatBubble)                   \
    X(check)                        \
    X(checkSquare)                  \
    X(chevronDown)                  \
    X(chevronLeft)                  \
    X(chevronRight)                 \
    X(chevronUp)                    \
    X(chevronUpDown)                \
    X(cigarette)                    \
    X(claudeAiIconLogo)             \
    X(clock)                        \
    X(close)                        \
    X(cloudStorageUpload)           \
    X(codeBlock)                    \
    X(coffee)                       \
    X(coins)                        \
    X(collection)                   \
    X(colorDesignProfile)           \
    X(compact)                      \
    X(compactSmall)                 \
    X(contactCard)                  \
    X(contractProtected)            \
    X(copy)                         \
    X(countersPerRowAdaptive)       \
    X(countersPerRowFour)           \
    X(countersPerRowOne)            \
    X(countersPerRowThree)          \
    X(countersPerRowTwo)            \
    X(creditCard)                   \
    X(darkLight)                    \
    X(dashboard)                    \
    X(datetime)                     \
    X(decimalSeparatorComma)        \
    X(decimalSeparatorDot)          \
    X(dice)                         \
    X(disc)                         \
    X(divider)                      \
    X(dollarSign)                   \
    X(doubleCheck)                  \
    X(draft)                        \
    X(dropbox)                      \
    X(drops)                        \
    X(duplicatePlus)                \
    X(editPen)                      \
    X(editPen2)                     \
    X(editText)                     \
    X(elpasedTime)                  \
    X(emoji)                        \
    X(expand)                       \
    X(expand2)                      \
    X(expanded)                     \
    X(expandedBig)                  \
    X(exportData)                   \
    X(eyeCross)                     \
    X(eyeHideDownArrow)             \
    X(eyeOpen)                      \
    X(eyeShowUpArrow)               \
    X(facebook)                     \
    X(female)                       \
    X(file)                         \
    X(fileArchive)                  \
    X(filesBox)                     \
    X(fileText)                     \
    X(filter)                       \
    X(fitnessRuler)                 \
    X(flag)                         \
    X(flame)                        \
    X(flash)                        \
    X(flashAuto)                    \
    X(flashlight)                   \
    X(flashlightOff)                \
    X(flashOff)                     \
    X(focusReticle)                 \
    X(folder)                       \
    X(folderPlus)                   \
    X(forkKnife)                    \
    X(formatClear)                  \
    X(forward)                      \
    X(forward10)                    \
    X(gamepad)                      \
    X(gauge)                        \
    X(gift)                         \
    X(github)                       \
    X(glass)                        \
    X(globe)                        \
    X(googleDrive)                  \
    X(graduationCap)                \
    X(graph)                        \
    X(graple)                       \
    X(grid)                         \
    X(gridThirds)                   \
    X(groqAiIconLogo)               \
    X(groupBy)                      \
    X(handDrag)                     \
    X(heart)                        \
    X(heartFilled)                  \
    X(helpCircle)                   \
    X(highlighter)                  \
    X(home)                         \
    X(horizontalResize)             \
    X(hourglass)                    \
    X(image)                        \
    X(imageOff)                     \
    X(importData)                   \
    X(inbox)                        \
    X(incognito)                    \
    X(indentDecrease)               \
    X(indentIncrease)               \
    X(info)                         \
    X(instagram)                    \
    X(juice)                        \
    X(jumpingRope)                  \
    X(keyboardHide)                 \
    X(labelScan)                    \
    X(labFlask)                     \
    X(language)                     \
    X(laptop)                       \
    X(leaf)                         \
    X(leftHand)                     \
    X(lengthUnitFt)                 \
    X(lengthUnitM)                  \
    X(lifebuoy)                     \
    X(lightbulb)                    \
    X(link)                         \
    X(linkedin)                     \
    X(linkOff)                      \
    X(list)                         \
    X(listBulleted)                 \
    X(listNumbered)                 \
    X(loading)                      \
    X(lock)                         \
    X(loseWeight)                   \
    X(magicWand)                    \
    X(mail)                         \
    X(mailOff)                      \
    X(mailOpen)                     \
    X(mailUnread)                   \
    X(male)                         \
    X(mastodon)                     \
    X(menu)                         \
    X(microphone)                   \
    X(microphoneOff)                \
    X(milk)                         \
    X(minus)                        \
    X(minusSquare)                  \
    X(mistralAiIconLogo)            \
    X(mobilePhoneVibrating)         \
    X(moodAwful)                    \
    X(moodBad)                      \
    X(moodGood)                     \
    X(moodGreat)                    \
    X(moodOkay)                     \
    X(moon)                         \
    X(move)                         \
    X(musicNote)                    \
    X(myLocation)                   \
    X(navigationBar)                \
    X(notes)                        \
    X(notifications)                \
    X(numeric)                      \
    X(nutritionSummary)             \
    X(openaiAiIconLogo)             \
    X(openExternal)                 \
    X(openrouterAiIconLogo)         \
    X(outbox)                       \
    X(packages)                     \
    X(pageLink)                     \
    X(palette)                      \
    X(panelLeft)                    \
    X(panelLeftClose)               \
    X(panelRight)                   \
    X(panelRightClose)              \
    X(paperclip)                    \
    X(pauseAudio)                   \
    X(pauseFilled)                  \
    X(paw)                          \
    X(people)                       \
    X(person)                       \
    X(personAdd)                    \
    X(personStar)                   \
    X(phone)                        \
    X(pieChart)                     \
    X(piggyBank)                    \
    X(pin)                          \
    X(pinOnMap)                     \
    X(plane)                        \
    X(play)                         \
    X(playAudio)                    \
    X(playerPause)                  \
    X(playerPlay)                   \
    X(playFilled)                   \
    X(playlistAdd)                  \
    X(playlistMusicSongSound)       \
    X(playNext)                     \
    X(playStore)                    \
    X(plus)                         \
    X(plusSquare)                   \
    X(propertyMultiSelect)          \
    X(propertyRelation)             \
    X(propertySelect)               \
    X(propertyStatus)               \
    X(propertyText)                 \
    X(qrCode)                       \
    X(qrCodeScan)                   \
    X(questionBubble)               \
    X(queue)                        \
    X(quote)                        \
    X(receipt)                      \
    X(reddit)                       \
    X(redo)                         \
    X(reload)                       \
    X(removeCategory)               \
    X(reorder)                      \
    X(reorderBars)                  \
    X(repeat)                       \
    X(repeatOne)                    \
    X(replay10)                     \
    X(reply)                        \
    X(replyAll)                     \
    X(reset)                        \
    X(restore)                      \
    X(rightHand)                    \
    X(scale)                        \
    X(scroll)                       \
    X(sdCard)                       \
    X(search)                       \
    X(searchClose)                  \
    X(searchMap)                    \
    X(selectHomes)                  \
    X(send)                         \
    X(sendMessage)                  \
    X(settings)                     \
    X(settings2)                    \
    X(settings3)                    \
    X(share)                        \
    X(shieldCheck)                  \
    X(shirt)                        \
    X(shoppingBag)                  \
    X(shrink)                       \
    X(shuffle)                      \
    X(sideBySide)                   \
    X(signal)                       \
    X(signDocument)                 \
    X(skipNext)                     \
    X(skipPrevious)                 \
    X(smartphoneMobilePhone)        \
    X(snooze)                       \
    X(sortAlphabeticallyAscending)  \
    X(sortAlphabeticallyDescending) \
    X(sortByDateAscending)          \
    X(sortByDateDescending)         \
    X(sortByTotalAscending)         \
    X(sortByTotalDescending)        \
    X(spam)                         \
    X(sparklingGlass)               \
    X(sportSneakers)                \
    X(spray)                        \
    X(star)                         \
    X(starFilled)                   \
    X(stop)                         \
    X(stopAudio)                    \
    X(stopwatch)                    \
    X(strongArm)                    \
    X(subpage)                      \
    X(subscribeStar)                \
    X(success)                      \
    X(sun)                          \
    X(sunrise)                      \
    X(sunset)                       \
    X(swap)                         \
    X(syringe)                      \
    X(tablet)                       \
    X(tags)                         \
    X(takePhotoDashedSquare)        \
    X(tapOnMap)                     \
    X(target)                       \
    X(teaCup)                       \
    X(telegram)                     \
    X(template_)                    \
    X(textBold)                     \
    X(textCode)                     \
    X(textHeading1)                 \
    X(textHeading2)                 \
    X(textHeading3)                 \
    X(textItalic)                   \
    X(textStrikethrough)            \
    X(textUnderline)                \
    X(thermometer)                  \
    X(threads)                      \
    X(thunder)                      \
    X(thunderDash)                  \
    X(tiktok)                       \
    X(timeFormatFull)               \
    X(timeFormatHalf)               \
    X(timeline)                     \
    X(timer)                        \
    X(toggleList)                   \
    X(toggleSwitch)                 \
    X(trashCan)                     \
    X(trophy)                       \
    X(tube)                         \
    X(twoHorizontalLines)           \
    X(umbrella)                     \
    X(undo)                         \
    X(usb)                          \
    X(vape)                         \
    X(verticalEllipses)             \
    X(videoCamera)                  \
    X(viewBoard)                    \
    X(viewTable)                    \
    X(voiceBalloon)                 \
    X(volume)                       \
    X(volumeOff)                    \
    X(volumeUnitFlOz)               \
    X(volumeUnitMl)                 \
    X(wallet)                       \
    X(warning)                      \
    X(waterBottle)                  \
    X(weatherBlizzard)              \
    X(weatherClearDay)              \
    X(weatherClearNight)            \
    X(weatherCloudy)                \
    X(weatherDrizzle)               \
    X(weatherFog)                   \
    X(weatherHaze)                  \
    X(weatherHeavyRain)             \
    X(weatherOvercast)              \
    X(weatherPartlyCloudyDay)       \
    X(weatherPartlyCloudyNight)     \
    X(weatherRain)                  \
    X(weatherSleet)                 \
    X(weatherSnow)                  \
    X(weatherThunderstorm)          \
    X(weight)                       \
    X(weightUnitKg)                 \
    X(weightUnitLb)                 \
    X(whatsapp)                     \
    X(widgets)                      \
    X(wifiOff)                      \
    X(wind)                         \
    X(windDirection)                \
    X(wineGlass)                    \
    X(wrench)                       \
    X(xLogo)                        \
    X(yogaMat)                      \
    X(youtube)                      \
    X(zeroOneZeroOne)

// No enumerator has an explicit value, so they run from 0 in list order: accessibility is 0,
// accessKey is 1 and zeroOneZeroOne is 411. BqIconAssets uses that number as an index. Inserting a
// name shifts the numbers of those after it, so the number must not be saved; the name is the
// stored form. Renaming a member therefore changes what stored data has to say and, through the
// file name rule, which SVG is looked for.
enum class BqIcons {
// BQ_ICON_MEMBERS calls its argument once per name, and this helper turns the name into an
// enumerator with a comma. Another table over the icons can pass its own macro to the same list
// and so stay in step with the enum.
#define BQ_ICON_ENUM(name) name,
    // The comma left after the last name is legal in an enum. The helper is undefined right after
    // use, while BQ_ICON_MEMBERS stays defined for files that include this header; as a macro it
    // ignores the namespace around it.
    BQ_ICON_MEMBERS(BQ_ICON_ENUM)
#undef BQ_ICON_ENUM
};
// One past the last enumerator: 411 + 1 = 412. It is a literal, not computed from the list, so
// adding or removing a name means changing it in the same edit.
inline constexpr int kBqIconCount = 412;

// A span owns no elements; it refers to storage kept elsewhere. Callers can copy it cheaply and
// iterate over it, but cannot change the members through it.
std::span<const BqIcons> allIcons();
// "close", "template" (the member's own name, without the C++ escape).
QString memberName(BqIcons icon);
// "BqIcons.close".
QString toString(BqIcons icon);
// The way back from a stored name to a member. The result is optional because text read from
// storage need not name an icon, so the caller has to test it before use. The view is not a copy:
// the characters behind it must live until the call returns.
std::optional<BqIcons> iconFromName(QStringView name);

// The SVG file name of a member name: lower snake case (a capital becomes "_" and the letter, a run of
// digits after a letter is preceded by "_") plus ".svg", except for the six files that were named
// before the rule and keep their names.
QString iconFileNameFor(QStringView memberName);
// By the rule alone, the exceptions aside, aspectRatio169 has a capital R and a digit run after a
// letter, which gives aspect_ratio_169.svg; textHeading1 gives text_heading_1.svg and
// volumeUnitFlOz gives volume_unit_fl_oz.svg. A run of digits is split off once, not digit by
// digit. The rule works on the member name, so template_ enters it as template.
QString fileName(BqIcons icon);
// "assets/icons/" + file, and the 16 px drawing "assets/icons16/" + file.
QString assetPath(BqIcons icon);
// A path says nothing about whether the drawing exists; BqIconAssets::hasSmallVariant answers
// that. Both directories use the same file name, so the two paths of a member differ only in icons
// against icons16.
QString smallAssetPath(BqIcons icon);

// The default package of a BqIconRecord. Being inline, it is one object for the whole program,
// however many files include this header.
inline const QString kBrisquelPackage = QStringLiteral("brisquel");

// Where an asset package's files live among the Qt resources: the kit's under ":/brisquel/", the
// application's (package none) under ":/pebbla/". Icons are only ever read from resources.
QString resourcePathOf(const std::optional<QString>& package, const QString& assetPath);

// The icons of one asset package root: which members ship a 16 px drawing, and the path index (asset
// path -> member) over "assets/icons/" of every member and "assets/icons16/" of those with the drawing.
// Built once on construction; `kit()` is the process-wide one over the kit's own resources, built on
// first use.
class BqIconAssets {
  public:
    // The tables are filled here, so later queries are plain lookups. Explicit, so that a QString
    // passed to styled by mistake is not silently taken for a set of assets.
    explicit BqIconAssets(QString resourceRoot);
    // Hands out a const reference, so callers share the tables without copying them. It is also
    // the default argument of styled, and a default argument is evaluated only in calls that leave
    // it out: a call that passes its own set does not build this one.
    static const BqIconAssets& kit();

    // Reads the table by enumerator value without a bounds check, so small_ needs an entry for
    // each member and icon must be a real one. For accessKey it reads element 1; a BqIcons cast
    // from 412 or from a negative number would read outside the vector.
    bool hasSmallVariant(BqIcons icon) const { return small_[static_cast<int>(icon)]; }
    // Both drawings of a member lead to the same answer. The argument is an asset path without the
    // resource root in front, so a path that starts with ":/brisquel/" is not a key. The result is
    // empty for a picture outside the two icon directories.
    std::optional<BqIcons> memberAt(const QString& assetPath) const;
    // The reference is valid only as long as this object lives.
    const QString& resourceRoot() const { return root_; }

  private:
    // No public method changes the fields after construction, so users of the shared kit() object
    // see a fixed state.
    QString root_;
    // Indexed by enumerator value, true where the member ships a 16 px drawing.
    std::vector<bool> small_;
    // Holds one key for a member without a 16 px drawing and two for a member with one: if 100
    // members had it, there would be 412 + 100 = 512 entries, given that no two members share a
    // file name. Two members with the same file would compete for one key, and memberAt could
    // return only one of them.
    QHash<QString, BqIcons> index_;
};

// A drawable icon: the SVG source (asset path in a package; package none for the application's own
// assets), an optional box, the tint (the shape takes the colour, the SVG's colours are dropped) and
// how it is drawn. Fit to contain, centred and clipped to the box.
struct BqIconRecord {
    // Relative to the package, such as "assets/icons/" plus the file name; resourcePathOf
    // describes what goes in front. The struct declares no constructor, so braces fill the fields
    // in this order, and reordering them changes the meaning of positional initialisers. For width
    // and height that would happen silently, as they have the same type.
    QString assetPath;
    // A record given nothing but a path is looked up in the kit. For an asset of the application
    // this has to be set to none, which is a meaning of its own and not "unknown".
    std::optional<QString> package = kBrisquelPackage;
    // Unset differs from 0: unset leaves the extent to the box passed to paint or to the fallback
    // of size, while 0 is a size. A record of 24 by 24 painted into a box of 40 by 40 leaves (40 -
    // 24) / 2 = 8 on each side.
    std::optional<double> width;
    // In styled the height is the third parameter and the width the last but one, with none as its
    // default, so a call that gives only a height leaves the width unset.
    std::optional<double> height;
    // None keeps the colours drawn in the SVG, which a multicoloured picture needs. A value, even
    // a fully transparent one, replaces them with a single colour.
    std::optional<BqColor> color;
    // build and sized take the rendering from the place instead, so this default matters for
    // records filled in by hand.
    BqIconRendering rendering = BqIconRendering::raster;

    // Draws into `box` (the record's width and height, when set, give the drawn box, centred in it).
    // An asset that is not among the resources draws nothing; it is logged once per path.
    void paint(QPainter& painter, const QRectF& box) const;
    // The record's own size, or `fallback` where none is set.
    QSizeF size(double fallback = 24) const;
    // Compares field by field, so a field added later takes part by itself, provided its type has
    // an equality operator. Doubles compare exactly: 24 and 24.0001 differ, and so do an unset
    // width and a width of 24, even where both would be drawn alike.
    friend bool operator==(const BqIconRecord&, const BqIconRecord&) = default;
};

namespace BqIcon {
// Over "assets/icons/" + the file in the kit's package, untinted, unsized.
BqIconRecord record(BqIcons icon);
// Tinted in the palette's `icon` colour at the place, unsized, with the place's rendering.
BqIconRecord build(const QWidget* place, BqIcons icon);
// A square box of `size` tinted in `colour` (default: the palette's `icon`), with the place's
// rendering and small-icon switch.
BqIconRecord sized(const QWidget* place, BqIcons icon, double size,
                   std::optional<BqColor> colour = std::nullopt);
// The general form. `assets` is the path index to consult (the kit's unless a test gives its own).
BqIconRecord styled(BqIconRecord record, std::optional<BqColor> colour, std::optional<double> height,
                    bool smallIcons, BqIconRendering rendering, std::optional<double> width = std::nullopt,
                    const BqIconAssets& assets = BqIconAssets::kit());
}  // namespace BqIcon

// The application's logo glyph: its own asset, drawn as a picture, never redirected to a small drawing.
BqIconRecord appLogoGlyphRecord();

}  // namespace pebbla::brisquel
#endif  // Q_MOC_RUN
