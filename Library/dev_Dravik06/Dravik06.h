// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Dravik06 part writes or reads.
#ifndef DRAVIK06_H
#define DRAVIK06_H

// ---- core registers ----------------------------------------------------------------------
sfr SP       = 0x81;
sfr DPL      = 0x82;
sfr DPH      = 0x83;
sfr PCON     = 0x87;
sfr PSW      = 0xD0;
sfr ACC      = 0xE0;
sfr B        = 0xF0;
sfr P0       = 0x80;
sfr P1       = 0x90;
sfr P2       = 0xA0;
sfr IE       = 0xA8;
sfr P3       = 0xB0;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO     = 0x84;
sfr P0PU     = 0x85;
sfr P0OD     = 0x86;
sfr P0DB     = 0x88;
sfr P1IO     = 0x89;
sfr P1PU     = 0x8A;
sfr P1OD     = 0x8B;
sfr P1DB     = 0x8C;
sfr P2IO     = 0x8D;
sfr P2PU     = 0x8E;
sfr P2OD     = 0x8F;
sfr P2DB     = 0x91;
sfr P3IO     = 0x92;
sfr P3PU     = 0x93;
sfr P3OD     = 0x94;
sfr P3DB     = 0x95;
sfr PSR0     = 0x96;
sfr PCI0     = 0x97;
sfr PCI1     = 0x98;
sfr SCCR     = 0x99;
sfr IE1      = 0x9A;
sfr IE2      = 0x9B;
sfr ADCM     = 0x9C;
sfr ADCM2    = 0x9D;
sfr ADCRH    = 0x9E;
sfr ADCRL    = 0x9F;
sfr BCCR     = 0xA1;
sfr BUZCR0   = 0xA2;
sfr BUZDR0   = 0xA3;
sfr BUZCR1   = 0xA4;
sfr BUZDR1   = 0xA5;
sfr FCMR     = 0xA6;
sfr I2CSCLLR = 0xA7;
sfr I2CSCLHR = 0xA9;
sfr I2CSAR   = 0xAA;
sfr I2CSAR1  = 0xAB;
sfr I2CMR    = 0xAC;
sfr T0CR     = 0xAD;
sfr T0CR1    = 0xAE;
sfr T0DRL    = 0xAF;
sfr T0DRH    = 0xB1;
sfr PWM0PRL  = 0xB2;
sfr PWM0PRH  = 0xB3;
sfr PWM0DRL  = 0xB4;
sfr PWM0DRH  = 0xB5;
sfr T1CR     = 0xB6;
sfr T1CR1    = 0xB7;
sfr T1DRL    = 0xB8;
sfr T1DRH    = 0xB9;
sfr PWM1PRL  = 0xBA;
sfr PWM1PRH  = 0xBB;
sfr PWM1DRL  = 0xBC;
sfr PWM1DRH  = 0xBD;
sfr T2CR     = 0xBE;
sfr T2CR1    = 0xBF;
sfr T2DRL    = 0xC0;
sfr T2DRH    = 0xC1;
sfr PWM2PRL  = 0xC2;
sfr PWM2PRH  = 0xC3;
sfr PWM2DRL  = 0xC4;
sfr PWM2DRH  = 0xC5;
sfr UCTRL1   = 0xC6;
sfr UCTRL2   = 0xC7;
sfr UCTRL3   = 0xC8;
sfr UBAUD    = 0xC9;
sfr USTAT    = 0xCA;
sfr UDATA    = 0xCB;
sfr WDTR     = 0xCC;
sfr WDTMR    = 0xCD;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
