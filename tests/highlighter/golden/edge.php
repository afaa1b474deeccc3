<?php
/**/ $a = 1; /*/ still a comment */ $b = 2;
/*/
not closed by the opening slash */
$tabs	=	"tab	separated";
$x = 5-3 + 12abc - 0x1F + 10L + .5 + 1E+5;
$y = $x<<=2; $z = $y===$x; $w = $z!==$y;
$s = 'a\\' . 'b\'c' . "d\\" . "e\"f";
$v = "\{$notvar} and {\$notvar} and \\{$isvar}";
$u = "$arr[b['k']] and $arr['x'] and $1";
$w = @$undefined ?: @file('x');
echo `ls -la`;
$path = \Foo\Bar::baz();
$money = "€100";
$c = 'café' . café();
# comment with "quotes" and 'apostrophes' and $vars
// comment ending in backslash \
$last = "unterminated at end of file
