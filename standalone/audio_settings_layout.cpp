// The audio settings panel's layout text, as the panel inflates it: one
// line feed, the node tree (one tab per level) and two line feeds at the
// end. The combo box of the rates keeps its historical id
// "samle_rate_select".
#include "standalone/audio_settings_window.h"

namespace ostrel {

// clang-format off
const char kAudioSettingsLayoutText[] = R"qvlayout(
WindowInfo
	title Audio Settings
QVBoxLayout
	axis y
	skin Padding
	css-class padding
	spacing 10
	parent-background 1
	QVBoxLayout
		axis y
		drag-resize adaptive
		spacing 10

		QVTabContainer
			gravity all
			text-direction horizontal
			align top
			value 0
			lp
				pref-height: 350
				pref-width: 500
			visibility visible
			root
				spacing 0
			content
				skin QVBox
				css-class QVBox
			QVBoxLayout
				tab-title Audio Device
				drag-resize adaptive
				axis y
				QVListBox
					skin Padding
					css-class padding
					scroll-axis-x
						scrollbar off
						align start
						adapt-content shrink grow
						adapt-to-content
					scroll-axis-y
						scrollbar off
						align start
						adapt-content shrink grow
						adapt-to-content
					column-spacing 15
					QVListRow
						QVLabel
							text Driver Type
							text-align left
						QVComboBox
							id api_select
							text-align left
							items
								item: text:
							squeezable 1
					QVSeparator
					QVListRow
						QVLabel
							text Output Device
							text-align left
						QVComboBox
							id out_device_select
							text-align left
							items
								item: text: No Device
							squeezable 1
					QVListRow
						QVLabel
							text Input Device
							text-align left
						QVComboBox
							id in_device_select
							text-align left
							items
								item: text: No Device
							squeezable 1
					QVListRow
						QVLabel
							text Samplerate
							text-align left
						QVComboBox
							id samle_rate_select
							text-align left
							items
								item: text: "44100 Hz"
							squeezable 1
					QVListRow
						QVLabel
							text
							text-align left
						QVBoxLayout
							axis y
							QVSlider
								id vuin_left
								ignore-input 1
							QVSlider
								id vuin_right
								ignore-input 1
							QVSlider
								id vuout_left
								ignore-input 1
							QVSlider
								id vuout_right
								ignore-input 1
			QVBoxLayout
				tab-title Midi
				QVBoxLayout
					skin Padding
					css-class padding
					axis y

)qvlayout";
// clang-format on

const size_t kAudioSettingsLayoutSize = sizeof(kAudioSettingsLayoutText) - 1;

} // namespace ostrel
