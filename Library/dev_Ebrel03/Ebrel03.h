// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Ebrel03 part writes or reads.
#ifndef EBREL03_H
#define EBREL03_H

sfr P0       = 0x80;
// Ports 1 to 7 are not at multiples of 8, so only P0 can have its pins declared with sbit; the
// others need masks.
sfr P1       = 0x81;
sfr P2       = 0x82;
sfr P3       = 0x83;
sfr P4       = 0x84;
sfr P5       = 0x85;
sfr P6       = 0x86;
sfr P7       = 0x87;
// Three names per port, evenly spaced: the IO address is 0x88 + 3 * port, so port 3 gives 0x91.
sfr P0IO     = 0x88;
sfr P0PU     = 0x89;
sfr P0OD     = 0x8A;
sfr P1IO     = 0x8B;
sfr P1PU     = 0x8C;
sfr P1OD     = 0x8D;
sfr P2IO     = 0x8E;
sfr P2PU     = 0x8F;
sfr P2OD     = 0x90;
sfr P3IO     = 0x91;
sfr P3PU     = 0x92;
sfr P3OD     = 0x93;
sfr P4IO     = 0x94;
sfr P4PU     = 0x95;
sfr P4OD     = 0x96;
sfr P5IO     = 0x97;
sfr P5PU     = 0x98;
sfr P5OD     = 0x99;
sfr P6IO     = 0x9A;
sfr P6PU     = 0x9B;
sfr P6OD     = 0x9C;
sfr P7IO     = 0x9D;
sfr P7PU     = 0x9E;
sfr P7OD     = 0x9F;
sfr P0DB     = 0xA0;
sfr P1DB     = 0xA1;
// There is no FSR name for port 1 or port 7, so the addresses after P0FSR do not follow the port
// number directly.
sfr P0FSR    = 0xA2;
sfr P2FSR    = 0xA3;
sfr P3FSR    = 0xA4;
sfr P4FSR    = 0xA5;
sfr P5FSR    = 0xA6;
sfr P6FSR    = 0xA7;
sfr IE       = 0xA8;
sfr OSCCR    = 0xA9;
sfr SCCR     = 0xAA;
sfr BITCR    = 0xAB;
sfr PLLCR    = 0xAC;
sfr IE1      = 0xAD;
sfr IE2      = 0xAE;
sfr IE3      = 0xAF;
sfr PORCR    = 0xB0;
sfr LVICR    = 0xB1;
sfr BUZCR    = 0xB2;
sfr BUZDR    = 0xB3;
sfr EIPOL    = 0xB4;
sfr KPOL0    = 0xB5;
sfr KPOL1    = 0xB6;
sfr LCDCRH   = 0xB7;
sfr LCDCRL   = 0xB8;
sfr SIOCR    = 0xB9;
sfr SIOPS    = 0xBA;
sfr T0CR     = 0xBB;
sfr T0DR     = 0xBC;
sfr T1CR     = 0xBD;
sfr T1DRL    = 0xBE;
sfr T1DRH    = 0xBF;
sfr CARCR    = 0xC0;
sfr T2CR     = 0xC1;
sfr T2DR     = 0xC2;
sfr T3CR     = 0xC3;
sfr T3DR     = 0xC4;
sfr WDTDR    = 0xC5;
sfr WDTCR    = 0xC6;
sfr WTCR     = 0xC7;
sfr WTDR     = 0xC8;
sfr SP       = 0xC9;
sfr DPL      = 0xCA;
sfr DPH      = 0xCB;
sfr PCON     = 0xCC;
sfr PSW      = 0xCD;
sfr ACC      = 0xCE;
sfr B        = 0xCF;

// Works because IE is at 0xA8, a multiple of 8. The bit address is 0xA8 + 7 = 0xAF, which does not
// clash with IE3, as bit and byte addresses are separate spaces.
sbit EA      = IE^7;

// Clears one bit only, so the individual enables in IE keep their values for the next sei().
#define cli()   EA = 0
#define sei()   EA = 1

#endif
